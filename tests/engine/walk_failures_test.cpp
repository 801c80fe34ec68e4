// One table of failures run against every walk: a modem that falls silent, and a line that is
// lost in the middle. Every walk must end (nothing polls forever) and say how it ended.

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "engine/line_fixture.h"
#include "engine/wanted_settings.h"

#include <gtest/gtest.h>

namespace {

enum class Failure { Silence, LineLost };

struct WalkRow {
    const char* name;
    const Walk* walk;
    void (*want)(ModemSettings& wanted);
    StepEvent onSilence; // how the walk reports a modem that says nothing
};

// Silence is not success: where a walk ends with a read, the read times out; the programming
// walk leaves that to its check, and the connect walk reports its end as the window always has.
const WalkRow kWalks[] = {
    {"ReadBack",
     &walks::kReadBack,
     want::keep,
     {WalkId::ReadBack, StepId::ListingWait, Outcome::GaveUp}},
    {"Save",
     &walks::kSave,
     want::nameAndRole,
     {WalkId::Save, StepId::ListingWait, Outcome::TimedOut}},
    {"FactoryReset",
     &walks::kFactoryReset,
     want::factory,
     {WalkId::FactoryReset, StepId::ListingWait, Outcome::TimedOut}},
    {"ProgramSlave",
     &walks::kProgramSlave,
     want::slaveOfA,
     {WalkId::ProgramSlave, StepId::FinalPause, Outcome::Done}},
    {"Check",
     &walks::kCheck,
     want::slaveOfA,
     {WalkId::Check, StepId::CheckWait, Outcome::TimedOut}},
    {"Search",
     &walks::kSearch,
     want::searchAsMaster,
     {WalkId::Search, StepId::InquiryWait, Outcome::TimedOut}},
    {"Connect",
     &walks::kConnect,
     want::chooseDevice,
     {WalkId::Connect, StepId::EntryPause, Outcome::Done}},
};

struct Row {
    WalkRow walk;
    Failure failure;
};

class WalkFailure : public testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        line = std::make_unique<Line>(sim::ModemConfig{}, bench.clock);
        if (GetParam().walk.walk != &walks::kReadBack) {
            ASSERT_TRUE(bench.readBack(*line));
        }
        GetParam().walk.want(line->link.wanted());
        line->recorder.events.clear();
    }

    Bench bench;
    std::unique_ptr<Line> line;
};

bool same(const StepEvent& a, const StepEvent& b) {
    return a.walk == b.walk && a.step == b.step && a.outcome == b.outcome;
}

TEST_P(WalkFailure, EndsAndSaysWhere) {
    const WalkRow& row = GetParam().walk;
    ModemLink& link = line->link;
    if (GetParam().failure == Failure::Silence) {
        line->modem.faults().silent = true;
        link.start(*row.walk);
        ASSERT_TRUE(bench.runToIdle(*line)) << "still at " << stepName(link.stepId());
        const auto& events = line->recorder.events;
        ASSERT_FALSE(events.empty());
        const bool reported = std::any_of(events.begin(), events.end(), [&](const StepEvent& e) {
            return same(e, row.onSilence);
        });
        EXPECT_TRUE(reported);
        return;
    }
    link.start(*row.walk);
    bench.runUntil(
        {line.get()}, [] { return false; }, 2);
    const Step* reached = link.step();
    ASSERT_NE(reached, nullptr) << "the walk should still run after 2 ticks";
    link.lineLost();
    EXPECT_TRUE(link.idle());
    ASSERT_FALSE(line->recorder.events.empty());
    EXPECT_TRUE(same(line->recorder.events.back(), {row.walk->id, reached->id, Outcome::LineLost}));
    const size_t before = line->port.writes().size();
    bench.runUntil(
        {line.get()}, [] { return false; }, 500);
    EXPECT_EQ(line->port.writes().size(), before) << "nothing is sent after the line is lost";
}

std::vector<Row> rows() {
    std::vector<Row> all;
    for (const WalkRow& walk : kWalks) {
        for (Failure failure : {Failure::Silence, Failure::LineLost}) {
            all.push_back({walk, failure});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryWalk, WalkFailure, testing::ValuesIn(rows()), [](const auto& row) {
    return std::string(row.param.walk.name) +
           (row.param.failure == Failure::Silence ? "Silence" : "LineLost");
});

} // namespace
