#pragma once
// Runs the engine's walks on a line in real time: a poll loop that hands the link the bytes as
// they come and a tick every 10 ms, as the window's timer does. The window's timing, for the
// sequences that are the window's (search, connect) and for --paced.

#include "cli/conversation.h"
#include "engine/modem_link.h"

#include <atomic>
#include <string>
#include <vector>

class LinkDriver : public LinkObserver {
public:
    LinkDriver(SerialLine& line, const TraceSink& trace, const std::atomic<bool>* interrupted);

    ModemLink& link() { return link_; }
    // Starts the walk and runs it until the link is idle, the line went away, or limitMs passed;
    // the step events it reported.
    std::vector<StepEvent> run(const Walk& walk, int limitMs);
    // Result lines of a search, as received.
    const std::vector<std::string>& devices() const { return devices_; }
    bool interrupted() const { return interrupted_ != nullptr && interrupted_->load(); }

    void stepEnded(const StepEvent& event) override { events_.push_back(event); }
    void inquiryLineArrived(InquiryLine kind, std::string_view line) override;

private:
    SerialLine& line_;
    ModemLink link_;
    const std::atomic<bool>* interrupted_;
    std::vector<StepEvent> events_;
    std::vector<std::string> devices_;
};
