/*
 * Cuts lines one by one off the front of the text read so far.
 */
#include "platform/line_input.h"

bool takeLine(std::string& pending, bool ended, std::string& line) {
    const auto end = pending.find('\n');
    if (end == std::string::npos && (!ended || pending.empty())) {
        return false;
    }
    line = pending.substr(0, end);
    // Without a newline npos erases everything: the unterminated rest was the last line.
    pending.erase(0, end == std::string::npos ? end : end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}
