// Both pacings of every walk against the simulated modem: the same commands in the same order,
// the same end, and the reply-driven one sooner. Left out of the comparison: the reply-driven
// pacing's fences, and the "AT" an OK wait polls with (in the specified pacing an "OK" that came
// during the pause before the wait is only found by polling).

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "engine/line_fixture.h"
#include "engine/wanted_settings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Strings = std::vector<std::string>;

// Remembers which writes were fences by their position in the port's list of writes. The port
// pointer must be set before a walk can send a fence.
struct Fences : Recorder {
    // Relies on the fence already being the last entry in the list when this is called; its index
    // is then the size minus one.
    void fenceSent() override { at.insert(port->writes().size() - 1); }
    const sim::SimPort* port = nullptr;
    std::set<size_t> at; // indices of the writes that were fences
};

// One walk with its starting modem, the settings wanted from it and the event it ends with. Both
// pacings are run from the same row.
struct PacingRow {
    const char* name;
    const Walk* walk;
    void (*modem)(sim::ModemConfig& config);
    void (*want)(ModemSettings& wanted);
    StepEvent end;
};

void factoryModem(sim::ModemConfig&) {}
void quietEchoOff(sim::ModemConfig& c) {
    c.state.atE = 0;
    c.state.atQ = 1;
}
void sendsResultCodes(sim::ModemConfig& c) {
    c.state.atQ = 0;
}
// The R, H and Q values differ from a default simulated modem, which has 1 in all three, so the
// reset has something to put back.
void usedModem(sim::ModemConfig& c) {
    c.state.name = "Old";
    c.state.pinCode = "1111";
    c.state.atR = 0;
    c.state.atH = 0;
    c.state.atQ = 0;
}
void everySetting(ModemSettings& w) {
    w.name = L"Kitchen";
    w.pinCode = L"4321";
    // The same address in both of its forms, with and without dashes; the two fields have to
    // agree.
    w.bondAddress = L"0012-6F-00000A";
    w.bondAddressPlain = L"00126F00000A";
    w.atE = 0;
    w.atC = 0;
    w.atH = 0;
    w.atX = 1;
    w.atR = byteOf(Role::Master);
    w.atO = byteOf(AutoConnect::Off);
}
// Changes the line speed, so the row that uses it expects the save to end in Reopen instead of
// Done. The index and the code belong together: '6' goes with 8 as '5' goes with 7.
void fasterLine(ModemSettings& w) {
    w.name = L"Fast";
    w.baudIndex = 8;
    w.atL = '6';
}

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores.
const PacingRow kRows[] = {
    {"ReadBack",
     &walks::kReadBack,
     factoryModem,
     want::keep,
     {WalkId::ReadBack, StepId::AddressWait, Outcome::Done}},
    {"ReadBackQuietEchoOff",
     &walks::kReadBack,
     quietEchoOff,
     want::keep,
     {WalkId::ReadBack, StepId::AddressWait, Outcome::Done}},
    {"Save",
     &walks::kSave,
     factoryModem,
     want::nameAndRole,
     {WalkId::Save, StepId::ListingWait, Outcome::Done}},
    {"SaveEverySetting",
     &walks::kSave,
     sendsResultCodes,
     everySetting,
     {WalkId::Save, StepId::ListingWait, Outcome::Done}},
    {"SaveQuietEchoOff",
     &walks::kSave,
     quietEchoOff,
     want::nameAndRole,
     {WalkId::Save, StepId::ListingWait, Outcome::Done}},
    {"SaveLineSetting",
     &walks::kSave,
     factoryModem,
     fasterLine,
     {WalkId::Save, StepId::EntryPause, Outcome::Reopen}},
    {"FactoryReset",
     &walks::kFactoryReset,
     usedModem,
     want::factory,
     {WalkId::FactoryReset, StepId::ListingWait, Outcome::Done}},
    {"ProgramSlave",
     &walks::kProgramSlave,
     factoryModem,
     want::slaveOfA,
     {WalkId::ProgramSlave, StepId::FinalPause, Outcome::Done}},
    {"ProgramMaster",
     &walks::kProgramMaster,
     factoryModem,
     want::masterOfB,
     {WalkId::ProgramMaster, StepId::FinalPause, Outcome::Done}},
    {"Check",
     &walks::kCheck,
     factoryModem,
     want::keep,
     {WalkId::Check, StepId::CheckWait, Outcome::Done}},
    {"Search",
     &walks::kSearch,
     factoryModem,
     want::searchAsMaster,
     {WalkId::Search, StepId::InquiryWait, Outcome::Done}},
    {"Connect",
     &walks::kConnect,
     sendsResultCodes,
     want::chooseDevice,
     {WalkId::Connect, StepId::EntryPause, Outcome::Done}},
};

// What one run leaves behind for the comparison of the two pacings.
struct WalkRun {
    Strings commands; // fences and polls left out
    size_t fences = 0;
    int ticks = 0;
    bool ended = false;
    sim::ModemState modem;
};

// Reads the modem back in the specified pacing, then runs the row's walk in `pacing`.
WalkRun runWalk(const PacingRow& row, Pacing pacing) {
    Bench bench;
    sim::ModemConfig config;
    config.state.address = "0012-6F-A1B2C3";
    config.connectDelay = sim::ms(600000);
    row.modem(config);
    bench.air.addStranger({"0012-6F-0000C1", "Phone", true});
    Line line(config, bench.clock, &bench.air);
    Fences fences;
    fences.port = &line.port;
    line.link.setObserver(&fences);
    line.link.start(walks::kReadBack);
    EXPECT_TRUE(bench.runToIdle(line));
    // Empties the list after the read-back, so that the indices of polls, fences and commands all
    // count from the first write of the walk under test.
    line.port.clearWrites();
    // Edits the settings as the read-back left them, so a row names only what it changes.
    row.want(line.link.wanted());
    line.link.setPacing(pacing);
    line.link.start(*row.walk);
    WalkRun run;
    std::set<size_t> polls;
    // Makes one move of the link and marks the writes made during it as polls if the link stood in
    // an OK wait. The step is taken before the move, because afterwards the link may already stand
    // in another one.
    const auto step = [&](const std::function<void()>& move) {
        const Step* current = line.link.step();
        const size_t before = line.port.writes().size();
        move();
        for (size_t i = before; current != nullptr && current->action == Action::OkWait &&
                                i < line.port.writes().size();
             ++i) {
            polls.insert(i);
        }
    };
    // The bound keeps a walk that never ends from hanging the test.
    while (!line.link.idle() && run.ticks < 20000) {
        step([&] { bench.tick({&line}); });
        // After a tick the link is advanced until it reports no further move, so steps that need
        // no waiting cost no extra ticks. Each advance goes through step() on its own, which ties
        // its writes to the step they came from.
        bool moved = true;
        while (moved) {
            step([&] { moved = line.link.advance(); });
        }
        ++run.ticks;
    }
    // The sets hold indices of writes and are used here on commands, so the two lists must
    // correspond entry by entry.
    const auto all = line.commands();
    for (size_t i = 0; i < all.size(); ++i) {
        // Polls are sorted out first; a write marked both as poll and as fence counts as neither a
        // fence nor a command.
        if (polls.count(i) != 0) {
            continue;
        }
        if (fences.at.count(i) != 0) {
            ++run.fences;
        } else {
            run.commands.push_back(all[i]);
        }
    }
    for (const StepEvent& e : fences.events) {
        run.ended = run.ended || (e.walk == row.end.walk && e.step == row.end.step &&
                                  e.outcome == row.end.outcome);
    }
    run.modem = line.modem.state();
    return run;
}

class Pacings : public testing::TestWithParam<PacingRow> {};

// Each run builds its own bench, modem and line, so nothing carries over from the first pacing to
// the second.
TEST_P(Pacings, SendTheSameCommandsInTheSameOrderAndEndAlike) {
    const WalkRun specified = runWalk(GetParam(), Pacing::Specified);
    const WalkRun replyDriven = runWalk(GetParam(), Pacing::ReplyDriven);
    EXPECT_EQ(replyDriven.commands, specified.commands);
    // The specified pacing works by its pauses alone and must not send a fence.
    EXPECT_EQ(specified.fences, 0u);
    EXPECT_TRUE(specified.ended);
    EXPECT_TRUE(replyDriven.ended);
    EXPECT_EQ(replyDriven.modem, specified.modem);
    // Strictly fewer: a row on which both pacings take equally long fails.
    EXPECT_LT(replyDriven.ticks, specified.ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, Pacings, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
