// Faults put on a modem on demand, as the tool's tests of a bad modem need them.

#include "sim_bench.h"

#include "sim/sim_port.h"

#include "engine/step_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace simtest {
namespace {

struct FaultCase {
    const char* name;
    sim::Faults faults;
    std::string input;
    // Gets all the output that `input` produced, echo included.
    std::function<void(const std::string&)> check;
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, ShowsInTheReplies) {
    // Echo and result codes are both on, so a healthy modem would answer "AT\r" with
    // "AT\r\nOK\r\n".
    sim::ModemConfig config = configWith(1, 0);
    config.faults = GetParam().faults;
    sim::SimModem modem(config);
    Bench bench(modem);
    GetParam().check(bench.say(GetParam().input));
}

// Starts from no faults and lets `set` change one, so that each table row can be written as a
// single expression.
sim::Faults faults(std::function<void(sim::Faults&)> set) {
    sim::Faults f;
    set(f);
    return f;
}

const FaultCase kFaults[] = {
    {"Silent", faults([](auto& f) { f.silent = true; }), "AT\r",
     [](const std::string& out) {
         EXPECT_EQ(out, "");
     }},
    {"DropsEverySecondLine", faults([](auto& f) { f.dropEveryNthLine = 2; }), "AT\rAT\r",
     [](const std::string& out) {
         // Four lines were due, an echo and an "OK" for each command. The second and fourth are
         // dropped, which leaves the echoes.
         EXPECT_EQ(out, "AT\r\nAT\r\n");
     }},
    {"OneByteReplies", faults([](auto& f) { f.oneByteReplies = true; }), "AT\r",
     [](const std::string& out) {
         EXPECT_EQ(out, "A");
     }},
    {"GarbageBeforeEachReply", faults([](auto& f) { f.garbageBytes = 7; }), "AT\rAT\r",
     [](const std::string& out) {
         // Each command yields 7 bytes of garbage and 8 of reply, so the second reply starts at 15
         // + 7 = 22.
         ASSERT_EQ(out.size(), 2 * (7 + 8));
         EXPECT_EQ(out.substr(7, 8), "AT\r\nOK\r\n");
         EXPECT_EQ(out.substr(22, 8), "AT\r\nOK\r\n");
         // Two line ends per reply and none from the garbage, which therefore cannot look like a
         // line of its own.
         EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
     }},
    {"TruncatedListing", faults([](auto& f) { f.truncateListingAfter = 10; }), "ATI1\r",
     [](const std::string& out) {
         EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 10 + 1); // echo, lines, OK
         // "ATX=" is the last item of the listing, so any cut takes it away.
         EXPECT_EQ(out.find("ATX="), std::string::npos);
     }},
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(kFaults), RowName());

TEST(Fault, SilentModemIgnoresCommandsToo) {
    sim::ModemConfig config = configWith(1, 0);
    config.faults.silent = true;
    sim::SimModem modem(config);
    Bench bench(modem);
    bench.say("ATR0\r");
    // The command is not merely left unanswered: the role keeps its starting value, 1.
    EXPECT_EQ(modem.state().atR, 1);
}

TEST(Fault, TruncatedListingNeverCompletesTheToolsRule) {
    sim::ModemConfig config;
    config.faults.truncateListingAfter = 16; // every item but "ATX="
    sim::SimModem modem(config);
    sim::SimPort port(modem);
    port.setParameters(1, 115200, 8, 0, 0);
    port.open();
    StepState steps(port);
    steps.sendCommand("ATI1");
    for (int i = 0; i < 400; ++i) {
        port.tick();
        // Read with echo on, as the modem's starting settings have it; result codes are off, so no
        // "OK" can stand in for the lost item.
        steps.drainWithRule(Rule::Listing, true);
    }
    EXPECT_FALSE(steps.stepDone);
    // The lines did arrive, so the rule stays open because of the lost item and not because the
    // wait was too short.
    EXPECT_EQ(steps.lineCount, 16);
}

TEST(Fault, VanishedModemIsGoneForGood) {
    sim::ModemConfig config = configWith(1, 0);
    config.faults.vanishAt = ms(100);
    sim::SimModem modem(config);
    Bench bench(modem);
    bench.send("ATI1\r");
    // The first byte is due 5 ms after the command, plus the time that one byte takes on the line.
    EXPECT_EQ(modem.nextDue(), ms(5) + sim::byteTime(bench.computer));
    bench.run(ms(99));
    // Sent at 99 ms, this command could be answered at 104 ms at the earliest, and the modem is
    // gone at 100 ms.
    EXPECT_EQ(bench.say("AT\r", ms(10)), "");
    EXPECT_TRUE(modem.gone());
    // With nothing due any more, a loop that runs from event to event comes to an end.
    EXPECT_EQ(modem.nextDue(), std::nullopt);
}

} // namespace
} // namespace simtest
