#pragma once
// A StepState on a port double, fed received text the way the port's reader would.

#include "engine/step_state.h"
#include "support/fake_port.h"

#include <gtest/gtest.h>
#include <string_view>

class StepFixture : public testing::Test {
protected:
    StepFixture() { port.open(); }

    // Stores the text in the ring and drains it with the shared rules, in chunks of `chunk`
    // bytes (0: all at once), as separate notifications would.
    void receive(std::string_view text, size_t chunk = 0, bool readEchoOn = false) {
        if (chunk == 0) {
            chunk = text.size();
        }
        for (size_t i = 0; i < text.size(); i += chunk) {
            port.store(text.substr(i, chunk));
            state.drainWithRule(rule, readEchoOn);
        }
    }

    // Sets up a step as a walk would after sending the command.
    void sent(std::string_view command, Rule stepRule) {
        state.sendCommand(command);
        rule = stepRule;
        state.lineCount = 0;
    }

    Rule rule = Rule::Discard; // the rule of the step the state is at
    FakePort port;
    StepState state{port};
};

// A listing as the modem prints it for "ATI1": 19 lines; the "ATX=" item begins 29 bytes
// before the end, inside the completion window.
inline constexpr std::string_view kListingBody = "\r\n"
                                                 "Vantorell BT Serial Module\r\n"
                                                 "Firmware 2.4\r\n"
                                                 "ATC=0\r\n"
                                                 "ATD=0012-6F-A1B2C3\r\n"
                                                 "ATE=1\r\n"
                                                 "ATG=0\r\n"
                                                 "ATH=1\r\n"
                                                 "ATK=0\r\n"
                                                 "ATL=5\r\n"
                                                 "ATM=0\r\n"
                                                 "ATN=Vantorell,\r\n"
                                                 "ATO=1\r\n"
                                                 "ATP=1234,\r\n"
                                                 "ATQ=1\r\n"
                                                 "ATR=1\r\n"
                                                 "ATS=1\r\n"
                                                 "ATX=0\r\n";
inline constexpr std::string_view kListingTrailer = "--------------------\r\n";
