#pragma once
// Figures of a journal's report that every shell shows alike.

#include "production/journal.h"

#include <optional>
#include <string>

// Units finished per hour of work; nothing for less than a minute of it.
std::optional<double> ratePerHour(const production::Counts& c, const production::Span& span);
// "12.5", or "-" for no rate.
std::string rateText(const std::optional<double>& rate);
