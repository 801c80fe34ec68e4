#include "step_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using StepShapes = StepFixture;

TEST_F(StepShapes, SendCommandWritesOneCarriageReturnAndClearsTheReplyState) {
    state.stepDone = true;
    receive("late reply\r\n");
    rule = Rule::None;
    receive("partial");
    state.sendCommand("ATI1");
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0], "ATI1\r");
    EXPECT_EQ(state.lineIndex, 0u);
    EXPECT_EQ(state.line[0], 0);
    EXPECT_FALSE(state.stepDone);
    EXPECT_STREQ(state.lastCommand.data(), "ATI1");
}

TEST_F(StepShapes, CommandsOf40BytesOrMoreAreNotSent) {
    state.sendCommandText(L"ATN=" + std::wstring(35, L'x')); // 39 bytes
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0].size(), 40u);

    receive("kept\r\n");
    rule = Rule::None;
    receive("kept");
    state.sendCommandText(L"ATN=" + std::wstring(36, L'x')); // 40 bytes
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(state.bufferText(), "kept") << "nothing else changes";
    EXPECT_STREQ(state.lastCommand.data(), "ATN=xxxxxxxxxxxxxxx") << "19 characters kept";

    // Counted in UTF-8 bytes: 18 two-byte characters make 40.
    state.sendCommandText(L"ATP=" + std::wstring(18, L'\u00e9'));
    EXPECT_EQ(port.writes.size(), 1u);
    // A text longer than 255 bytes must not wrap around to a short length.
    state.sendCommandText(L"ATN=" + std::wstring(256, L'y'));
    EXPECT_EQ(port.writes.size(), 1u);
}

TEST_F(StepShapes, WaitAndPauseCountTicksAboveTheLimit) {
    state.tickCount = 100;
    EXPECT_EQ(state.waitStep(100), StepState::Wait::Pending);
    state.tickCount = 101;
    EXPECT_EQ(state.waitStep(100), StepState::Wait::TimedOut);
    state.stepDone = true;
    EXPECT_EQ(state.waitStep(100), StepState::Wait::Done);
    EXPECT_FALSE(state.stepDone);

    state.tickCount = 20;
    EXPECT_FALSE(state.pauseStep(20));
    state.tickCount = 21;
    EXPECT_TRUE(state.pauseStep(20));
    EXPECT_EQ(state.tickCount, 0);
}

// Runs an OK wait tick by tick until it ends; returns the ticks at which "AT" went out.
std::vector<int> pollTicks(StepState& state, FakePort& port, int32_t limit, PollMode mode) {
    std::vector<int> ticks;
    state.tickCount = 0;
    port.writes.clear();
    for (int tick = 0; tick < 1000; ++tick) {
        const auto before = port.writes.size();
        if (state.okWaitStep(limit, mode) != StepState::OkWait::Pending) {
            break;
        }
        if (port.writes.size() != before) {
            ticks.push_back(state.tickCount);
        }
        state.endTick();
    }
    return ticks;
}

TEST_F(StepShapes, OkWaitPollsAtMultiplesOf100UntilItsLimit) {
    EXPECT_EQ(pollTicks(state, port, 300, PollMode::IncludingZero),
              (std::vector<int>{0, 100, 200}));
    EXPECT_EQ(pollTicks(state, port, 430, PollMode::NonZeroOnly),
              (std::vector<int>{100, 200, 300, 400}));
    state.tickCount = 430;
    EXPECT_EQ(state.okWaitStep(430, PollMode::NonZeroOnly), StepState::OkWait::GaveUp);
}

TEST_F(StepShapes, OkWaitEndsOnOkAndEveryByteRestartsIt) {
    rule = Rule::OkAndClear;
    state.tickCount = 250;
    receive("AT\r\n"); // echo of a poll: no OK, but the silence count restarts
    EXPECT_EQ(state.tickCount, 0);
    EXPECT_EQ(state.okWaitStep(300, PollMode::IncludingZero), StepState::OkWait::Pending);
    EXPECT_EQ(port.writes.back(), "AT\r") << "tick 0 after a byte polls at once";
    receive("OK\r\n");
    EXPECT_EQ(state.okWaitStep(300, PollMode::IncludingZero), StepState::OkWait::Confirmed);
    EXPECT_FALSE(state.stepDone);
}

// A four-entry walk (pass 10, pause 10): entries 1 and 3 have nothing to send, entry 2 waits
// for OK; records what goes out at which tick.
TEST_F(StepShapes, WalkAdvancesOneEntryPerPass) {
    enum { kWalk = 12, kAfter = 13, kOk = 14, kDone = 15 };
    state.resetWalk();
    state.step = kWalk;
    state.tickCount = 0;
    auto prepare = [&](uint8_t index) -> std::optional<std::wstring> {
        switch (index) {
        case 0: return L"ATE0";
        case 2: state.waitForOk = true; return L"ATR1";
        default: return std::nullopt;
        }
    };
    std::vector<std::pair<int, std::string>> sent;
    for (int tick = 0; tick < 200 && state.step != kDone; ++tick) {
        const auto before = port.writes.size();
        switch (state.step) {
        case kWalk:
            if (state.walkPass(10, 4, prepare) != StepState::Pass::NotYet) {
                state.step = kAfter;
            }
            break;
        case kAfter:
            if (state.pauseStep(10)) {
                switch (state.afterWalk(4)) {
                case StepState::After::Over: state.step = kDone; break;
                case StepState::After::OkWait: state.step = kOk; break;
                case StepState::After::Again: state.step = kWalk; break;
                }
            }
            break;
        case kOk:
            rule = Rule::OkAndClear;
            if (tick == 120) {
                receive("AT\r\n"); // no OK, but the byte makes the next poll due at once
            }
            if (tick == 130) {
                receive("OK\r\n");
            }
            if (state.okWaitStep(300, PollMode::IncludingZero) != StepState::OkWait::Pending) {
                state.step = kWalk;
            }
            break;
        }
        if (port.writes.size() != before) {
            sent.emplace_back(tick, port.writes.back());
        }
        state.endTick();
    }
    EXPECT_EQ(state.step, kDone);
    EXPECT_EQ(state.saveIndex, 4);
    // Passes at 11, 33 (skipped), 55; the pause after ATR1 ends at 66 and opens the OK wait,
    // whose next poll is due at tick 120 when a byte restarts the count; the OK at 130 sends
    // the walk on to entry 3 at 141 and the end at 152.
    const std::vector<std::pair<int, std::string>> expected{
        {11, "ATE0\r"}, {55, "ATR1\r"}, {120, "AT\r"}};
    EXPECT_EQ(sent, expected);
}

// The last entry's OK wait is skipped: the walk is over first.
TEST_F(StepShapes, WalkEndsBeforeTheLastEntrysOkWait) {
    state.resetWalk();
    state.tickCount = 11;
    ASSERT_EQ(state.walkPass(10, 1,
                             [&](uint8_t) -> std::optional<std::wstring> {
                                 state.waitForOk = true;
                                 return L"ATO1";
                             }),
              StepState::Pass::Sent);
    EXPECT_EQ(state.afterWalk(1), StepState::After::Over);
}

} // namespace
