/*
 * Queues the session's writes and reopens in order until take() hands over the whole queue.
 */
#include "web/core/web_line.h"

#include <utility>

int WebLine::write(const uint8_t* data, uint32_t count) {
    if (closed_) {
        return 0;
    }
    // Writes in a row share one action; a write after a Reopen starts its own, so its bytes stay
    // behind the change.
    if (actions_.empty() || actions_.back().kind != LineAction::Write) {
        actions_.push_back({});
    }
    actions_.back().bytes.append(reinterpret_cast<const char*>(data), count);
    return 1;
}

std::string WebLine::reconfigure(const LineSettings& settings) {
    if (closed_) {
        return "the line is closed";
    }
    settings_ = settings;
    actions_.push_back({LineAction::Reopen, {}, settings});
    ++awaiting_;
    return {};
}

std::vector<LineAction> WebLine::take() {
    return std::exchange(actions_, {});
}

void WebLine::reopened() {
    if (awaiting_ > 0) {
        --awaiting_;
    }
}
