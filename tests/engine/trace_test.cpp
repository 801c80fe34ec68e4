// The link's trace: each line sent and received, once as it went over the wire and once
// without its line ends, whichever way the bytes were split on arrival.

#include "engine/modem_link.h"
#include "support/fake_port.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Heard = std::vector<std::pair<char, std::string>>;

// The returned callback holds a reference to heard, so it may only be called while that vector
// exists. The line is a view and is copied into a string to outlast the call.
ModemLink::Trace into(Heard& heard) {
    return [&heard](StepState::Direction direction, std::string_view line) {
        heard.emplace_back(direction == StepState::Direction::Sent ? '>' : '<', line);
    };
}

TEST(Trace, WireFormKeepsLineEndsAndThePlainFormDropsThem) {
    const std::string reply = "ATI1\r\n\r\nOK\r\nbare\n";
    // The reply is 17 bytes long. Chunks of 1 part every CR from its LF, chunks of 5 part only
    // some, and a chunk of 17 brings everything at once; the trace must be the same each time.
    for (size_t chunk = 1; chunk <= reply.size(); ++chunk) {
        FakePort port;
        port.open();
        ModemLink wired(port);
        Heard wire;
        wired.setWireTrace(into(wire));
        wired.sendCommand("ATI1");
        for (size_t i = 0; i < reply.size(); i += chunk) {
            port.store(reply.substr(i, chunk));
            wired.dataArrived();
        }
        EXPECT_EQ(wire, (Heard{{'>', "ATI1\r"},
                               {'<', "ATI1\r\n"},
                               {'<', "\r\n"},
                               {'<', "OK\r\n"},
                               {'<', "bare\n"}}))
            << "chunks of " << chunk;
    }

    FakePort port;
    port.open();
    ModemLink plain(port);
    Heard heard;
    plain.setTrace(into(heard));
    plain.sendCommand("ATI1");
    port.store(reply);
    plain.dataArrived();
    EXPECT_EQ(heard, (Heard{{'>', "ATI1"}, {'<', "ATI1"}, {'<', ""}, {'<', "OK"}, {'<', "bare"}}));

    // With the trace removed the command adds no entry, so the count stays at the five heard
    // before.
    plain.setTrace(nullptr);
    plain.sendCommand("AT");
    EXPECT_EQ(heard.size(), 5u);
}

} // namespace
