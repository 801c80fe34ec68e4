#pragma once
// The message boxes of a failed open are fixed texts; the reason goes to stderr, where a user
// who wonders why can find it.

#include <string>

void reportOpenError(const std::string& name, const std::string& device, int error);
void reportLineError(const std::string& name, const std::string& device, int error);
