#pragma once
// The bytes of the settings file the page's save gives for `settingsJson`, or its answer as it
// came when that holds no bytes (an error).

#include "web/core/web_api.h"

#include <string>

inline std::string savedBytes(const char* settingsJson) {
    const std::string answer = vt_save_vtl(settingsJson);
    const auto open = answer.find("\"bytes\":[");
    if (open == std::string::npos) {
        return answer;
    }
    std::string bytes;
    size_t at = open + 9;
    while (at < answer.size() && answer[at] != ']') {
        const size_t end = answer.find_first_of(",]", at);
        bytes += static_cast<char>(std::stoi(answer.substr(at, end - at)));
        at = answer[end] == ',' ? end + 1 : end;
    }
    return bytes;
}
