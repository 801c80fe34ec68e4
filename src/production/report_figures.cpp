/*
 * Works out a report's hourly pace and its text; a missing rate shows as a dash.
 */
#include "production/report_figures.h"

#include <iomanip>
#include <sstream>

using production::Counts;
using production::Span;

std::optional<double> ratePerHour(const Counts& c, const Span& span) {
    if (!span.first || !span.last || *span.last - *span.first < std::chrono::minutes(1)) {
        return std::nullopt;
    }
    const double hours = std::chrono::duration<double>(*span.last - *span.first).count() / 3600;
    // Failed units count as work too: 20 done and 5 failed in two hours give 12.5.
    return static_cast<double>(c.done + c.failed) / hours;
}

std::string rateText(const std::optional<double>& rate) {
    if (!rate) {
        return "-";
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << *rate;
    return text.str();
}
