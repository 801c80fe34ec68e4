#pragma once
// Just enough JSON to print one object per line.

#include <string>
#include <string_view>
#include <vector>

// A JSON string literal; control characters and bytes that are not UTF-8 are escaped.
std::string jsonString(std::string_view utf8);
std::string jsonList(const std::vector<std::string>& texts);
