// Every limit of every walk, pinned on the wire: against a modem that has fallen silent, each
// walk in the specified pacing sends its commands at fixed ticks and ends at a fixed tick. One
// tick more or less in any limit moves one of these numbers.

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "engine/line_fixture.h"
#include "engine/wanted_settings.h"

#include <gtest/gtest.h>

namespace {

struct Sent {
    int tick;
    std::string command;
    bool operator==(const Sent&) const = default;
};

// Lets GoogleTest print a mismatch as, say, "102:ATI1" instead of raw bytes. It must stay in the
// namespace of Sent to be found.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.tick << ":" << s.command;
}

struct LimitRow {
    const char* name;
    const Walk* walk;
    void (*want)(ModemSettings& wanted);
    std::vector<Sent> sent;
    int endTick; // the tick at which the link is idle again
};

// The ticks count from the start of the walk. ReadBack shows its retry: the pair AT and ATI1 goes
// out at 0 and 102, then again 404 ticks later at 404 and 506. Runs of AT that are 100 apart, such
// as 349 and 449 in Save, are the polls of a wait for OK.
const LimitRow kRows[] = {
    {"ReadBack",
     &walks::kReadBack,
     want::keep,
     {{0, "AT"}, {102, "ATI1"}, {404, "AT"}, {506, "ATI1"}},
     809},
    {"Save",
     &walks::kSave,
     want::nameAndRole,
     {{0, "ATQ0"},
      {128, "ATN=Kitchen"},
      {238, "ATR0"},
      {349, "AT"},
      {449, "AT"},
      {572, "ATQ1"},
      {661, "ATI1"}},
     963},
    {"ProgramSlave",
     &walks::kProgramSlave,
     want::nameAndHidden,
     {{0, "ATQ0"},
      {198, "ATN=Kitchen"},
      {333, "ATH0"},
      {484, "AT"},
      {584, "AT"},
      {684, "AT"},
      {784, "AT"},
      {857, "ATQ1"}},
     920},
    {"ProgramMaster",
     &walks::kProgramMaster,
     want::nameAndHidden,
     {{0, "ATQ0"},
      {158, "ATN=Kitchen"},
      {273, "ATH0"},
      {404, "AT"},
      {504, "AT"},
      {604, "AT"},
      {704, "AT"},
      {756, "ATQ1"}},
     851},
    {"Check", &walks::kCheck, want::keep, {{0, "ATI1"}}, 302},
    {"Search",
     &walks::kSearch,
     want::searchAsMaster,
     {{63, "ATQ0"},
      {125, "ATR0"},
      {276, "AT"},
      {376, "AT"},
      {476, "AT"},
      {576, "AT"},
      {607, "ATO1"},
      {758, "AT"},
      {858, "AT"},
      {958, "AT"},
      {1058, "AT"},
      {1089, "ATQ0"},
      {1151, "ATF?"}},
     7253},
    {"Connect",
     &walks::kConnect,
     want::chooseDevice,
     {{72, "ATD=00126F0000C1"},
      {134, "ATO0"},
      {285, "AT"},
      {385, "AT"},
      {485, "AT"},
      {585, "AT"},
      {616, "ATQ1"},
      {678, "ATQ1"}},
     730},
    {"CancelSearch", &walks::kCancelSearch, want::keep, {{0, "AT"}}, 1},
    {"ResultCodesOn", &walks::kResultCodesOn, want::keep, {{0, "ATQ0"}}, 12},
};

class WalkLimits : public testing::TestWithParam<LimitRow> {};

TEST_P(WalkLimits, SilenceEndsEveryStepAtItsLimit) {
    const LimitRow& row = GetParam();
    Bench bench;
    Line line(sim::ModemConfig{}, bench.clock);
    // The other walks start from a modem that has been read, so this must happen while it still
    // answers. Only then are the recorded writes cleared and the modem silenced, which keeps the
    // read-back's commands out of the numbers.
    if (row.walk != &walks::kReadBack) {
        ASSERT_TRUE(bench.readBack(line));
    }
    row.want(line.link.wanted());
    line.port.clearWrites();
    line.modem.faults().silent = true;
    line.link.start(*row.walk);
    std::vector<Sent> sent;
    int tick = 0;
    // The bound turns a walk that never ends into a failed comparison instead of a hang; the
    // longest row ends at 7253. The count goes up after each pass, so a walk that is idle after
    // its first tick, like CancelSearch, ends at 1.
    for (; !line.link.idle() && tick < 20000; ++tick) {
        const size_t before = line.port.writes().size();
        bench.tick({&line});
        for (size_t i = before; i < line.port.writes().size(); ++i) {
            const std::string& bytes = line.port.writes()[i].bytes;
            // Drops the carriage return that ends each command on the wire, so the table can hold
            // plain text.
            sent.push_back({tick, bytes.substr(0, bytes.size() - 1)});
        }
    }
    EXPECT_EQ(sent, row.sent);
    EXPECT_EQ(tick, row.endTick);
}

INSTANTIATE_TEST_SUITE_P(EveryWalk, WalkLimits, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
