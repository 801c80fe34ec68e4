/*
 * Turns journal times into 20-character UTC text and back, to the whole second.
 */
#include "production/journal.h"

#include <cstdio>

namespace production {

std::string isoTime(Clock t) {
    using namespace std::chrono;
    // Rounds down before 1970 too, so the time of day is never negative.
    const auto day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss time{t - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::optional<Clock> parseIsoTime(const std::string& text) {
    using namespace std::chrono;
    int y = 0;
    unsigned mo = 0, d = 0;
    int h = 0, mi = 0, s = 0;
    char z = 0;
    // The scan's widths are only maxima and it accepts signs and blanks, so length, field count
    // and ranges are all checked.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z' || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{mo}, day{d}};
    // Catches what the scan lets through, such as month 13 or 2023-02-29.
    if (!date.ok()) {
        return std::nullopt;
    }
    return Clock{sys_days{date}} + hours{h} + minutes{mi} + seconds{s};
}

} // namespace production
