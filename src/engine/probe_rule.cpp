/*
 * Sorts the start of a modem's reply to a probe request into a kind of answer, or Silent when
 * nothing matches. Both functions compare only the beginning, so bytes after the match do not
 * matter.
 */
#include "engine/probe_rule.h"

#include <cctype>

namespace {

std::string_view withoutLeadingLineEnds(std::string_view text) {
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) {
        text.remove_prefix(1);
    }
    return text;
}

bool isAddress(std::string_view text) {
    constexpr std::string_view kShape = "hhhh-hh-hhhhhh";
    // The shape is 14 characters long; a reply cut off at 13 is no address yet, a longer one may
    // be.
    if (text.size() < kShape.size()) {
        return false;
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kShape[i] == '-' ? c != '-' : std::isxdigit(c) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace

ProbeReply attentionReply(std::string_view reply) {
    if (reply.substr(0, 2) == "AT") {
        return ProbeReply::Echo;
    }
    if (withoutLeadingLineEnds(reply).substr(0, 2) == "OK") {
        return ProbeReply::Ok;
    }
    return ProbeReply::Silent;
}

ProbeReply addressReply(std::string_view reply) {
    return isAddress(withoutLeadingLineEnds(reply)) ? ProbeReply::Address : ProbeReply::Silent;
}
