// Several modems on one air: searches, links set up by bond and role, data through a link,
// escape back to commands.

#include "sim/air.h"
#include "sim/replies.h"
#include "sim/sim_modem.h"

#include "sim_bench.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace simtest {
namespace {

using sim::Micros;
using sim::ms;

constexpr const char* kMasterAddress = "00A7-3C-000001";
constexpr const char* kSlaveAddress = "00A7-3C-000002";
// The same two addresses without dashes, as the pairing tests give them to "ATD=". Each must match
// its dashed twin above, or the modem bonds to an address nobody holds.
constexpr const char* kMasterPlain = "00A73C000001";
constexpr const char* kSlavePlain = "00A73C000002";

// Modems on one air, each with a computer attached, on one clock.
struct Room {
    // Result codes are turned on and echo off before setUp runs, so a test sees bare "OK\r\n"
    // replies unless its setUp says otherwise. The new modem takes the next index, and send() and
    // take() use that index for both vectors, which therefore have to grow together.
    sim::SimModem& add(const std::string& address, std::function<void(sim::ModemState&)> setUp) {
        sim::ModemConfig config;
        config.state.address = address;
        config.state.atQ = 0;
        config.state.atE = 0;
        if (setUp) {
            setUp(config.state);
        }
        modems.push_back(std::make_unique<sim::SimModem>(config, &air));
        heard.emplace_back();
        return *modems.back();
    }
    // Hands the bytes over at the current time without moving the clock; a reply shows up after a
    // later run().
    void send(size_t i, std::string_view bytes) { modems[i]->receive(bytes, computer, now); }
    // Moves the clock from event to event instead of in fixed steps. With output due at 5 and 8 ms
    // and a span of 10 ms, `now` becomes 5, then 8, then 10. The due times are asked for again in
    // each round, since collecting from one modem can give another something to do.
    void run(Micros span) {
        const Micros end = now + span;
        while (true) {
            std::optional<Micros> due;
            for (const auto& m : modems) {
                const auto d = m->nextDue();
                if (d && (!due || *d < *due)) {
                    due = d;
                }
            }
            if (!due || *due > end) {
                break;
            }
            // A due time may already lie in the past; the clock must not go back for it. The loop
            // ends only because collecting at this time clears the due time or moves it on.
            now = std::max(now, *due);
            collect();
        }
        // The span passes in full even when nothing was due, so silence can be tested too.
        now = end;
        collect();
    }
    void collect() {
        for (size_t i = 0; i < modems.size(); ++i) {
            heard[i] += modems[i]->takeOutput(now, computer);
        }
    }
    // Empties the buffer as it reads, so the next take() shows only what came after this one.
    std::string take(size_t i) { return std::exchange(heard[i], {}); }

    // Declared before the modems, which hold a pointer to it: members are destroyed in reverse
    // order, so the modems go first.
    sim::Air air;
    std::vector<std::unique_ptr<sim::SimModem>> modems;
    std::vector<std::string> heard;
    sim::LineSettings computer;
    Micros now = 0;
};

// Role master, auto-connect on and a bond to the slave's address: what the master's side needs for
// a link to come up by itself.
void makeMaster(sim::ModemState& s) {
    s.atR = 0;
    s.atO = 0;
    s.bondAddress = kSlaveAddress;
}

// A master bonded to a slave, linked after the connect delay.
struct LinkedPair : Room {
    // masterExtra runs after makeMaster, so it can override any of those settings. Either function
    // may be empty.
    LinkedPair(std::function<void(sim::ModemState&)> masterExtra = {},
               std::function<void(sim::ModemState&)> slaveExtra = {}) {
        add(kMasterAddress, [&](auto& s) {
            makeMaster(s);
            if (masterExtra) {
                masterExtra(s);
            }
        });
        add(kSlaveAddress, slaveExtra);
        // One millisecond past the 2 s connect delay. Tests built on this start with the link up
        // and the clock at 2001 ms, so times given to a modem must be counted from `now`.
        run(ms(2001));
    }
    sim::SimModem& master() { return *modems[0]; }
    sim::SimModem& slave() { return *modems[1]; }
};

TEST(Link, ComesUpAfterTheConnectDelay) {
    Room room;
    room.add(kMasterAddress, makeMaster);
    room.add(kSlaveAddress, {});
    // 1999 ms, then 2 ms more, bracket the 2 s delay: a link that comes early fails the first
    // check, one that comes late fails the next two.
    room.run(ms(1999));
    EXPECT_FALSE(room.modems[0]->linked());
    room.run(ms(2));
    EXPECT_TRUE(room.modems[0]->inDataMode());
    EXPECT_TRUE(room.modems[1]->inDataMode());
    EXPECT_EQ(room.modems[1]->peer(), room.modems[0].get());
}

TEST(Link, PassesDataBothWaysAndNoCommands) {
    LinkedPair pair;
    // "AT\r" would be a command in command mode. Here it has to reach the other side unchanged,
    // and the sender must get no "OK" for it.
    pair.send(0, "AT\rhello");
    pair.send(1, "back\r\n");
    pair.run(ms(100));
    EXPECT_EQ(pair.take(1), "AT\rhello");
    EXPECT_EQ(pair.take(0), "back\r\n");
    EXPECT_EQ(pair.master().state().atQ, 0);
}

// Each row spoils one condition of a pair that would otherwise link. An empty function leaves that
// side as it was.
struct NoLinkCase {
    const char* name;
    std::function<void(sim::ModemState&)> master;
    std::function<void(sim::ModemState&)> slave;
};

class NoLinkTest : public ::testing::TestWithParam<NoLinkCase> {};

TEST_P(NoLinkTest, StaysInCommandMode) {
    Room room;
    room.add(kMasterAddress, [&](auto& s) {
        makeMaster(s);
        // Calling an empty std::function throws, and several rows leave one side empty.
        if (GetParam().master) {
            GetParam().master(s);
        }
    });
    room.add(kSlaveAddress, GetParam().slave);
    // Five times the connect delay, so a link that is merely late would still be caught.
    room.run(ms(10000));
    EXPECT_FALSE(room.modems[0]->linked());
    // The "OK" proves command mode: in data mode these bytes would have gone to the peer without
    // an answer.
    room.send(0, "AT\r");
    room.run(ms(50));
    EXPECT_EQ(room.take(0), "OK\r\n");
}

const NoLinkCase kNoLinks[] = {
    {"AutoConnectOff", [](auto& s) { s.atO = 1; }, {}},
    {"MasterUnbonded", [](auto& s) { s.bondAddress = "0000-00-000000"; }, {}},
    {"BondedToAbsentDevice", [](auto& s) { s.bondAddress = "00A7-3C-00FFFF"; }, {}},
    {"BothMasters",
     {},
     [](auto& s) {
         s.atR = 0;
     }},
    {"PinCodesDiffer",
     {},
     [](auto& s) {
         // The master keeps its starting PIN, 5827, so the two no longer agree.
         s.pinCode = "0000";
     }},
    {"SlaveBondedToAnother",
     {},
     [](auto& s) {
         // A slave with a bond of its own accepts just that master; the bond on the master's side
         // is not enough.
         s.bondAddress = "00A7-3C-00FFFF";
     }},
};

INSTANTIATE_TEST_SUITE_P(Conditions, NoLinkTest, ::testing::ValuesIn(kNoLinks), RowName());

TEST(Link, SlaveBondedToThisMasterAndHiddenStillLinks) {
    // Being hidden keeps a modem out of searches but must not stop a bonded master from reaching
    // it.
    LinkedPair pair({}, [](auto& s) {
        s.bondAddress = kMasterAddress;
        s.atH = 0;
    });
    EXPECT_TRUE(pair.slave().inDataMode());
}

TEST(Link, PairingByCommandsLinksWhenTheMasterIsDone) {
    Room room;
    room.add(kMasterAddress, {});
    room.add(kSlaveAddress, {});
    room.send(1, std::string("ATD=") + kMasterPlain + "\r");
    // Both commands arrive in one burst. Auto-connect is on from the start, so becoming master
    // with a bond in place is what sets the connect delay going.
    room.send(0, std::string("ATD=") + kSlavePlain + "\rATR0\r");
    room.run(ms(100));
    EXPECT_EQ(room.take(0), "OK\r\nOK\r\n");
    EXPECT_FALSE(room.modems[0]->linked());
    room.run(ms(2000));
    EXPECT_TRUE(room.modems[0]->inDataMode());
}

TEST(Link, ComesUpOnlyAfterTheConnectWalksLastCommands) {
    // The connection page sends "ATD=", "ATO0", then its result-code command twice, about
    // 0.6 s apart, and expects the modem to take them all before it links.
    Room room;
    // Auto-connect starts off, so the delay cannot begin before "ATO0" is taken.
    room.add(kMasterAddress, [](auto& s) { s.atR = 0, s.atO = 1; });
    room.add(kSlaveAddress, {});
    room.send(0, std::string("ATD=") + kSlavePlain + "\rATO0\r");
    room.run(ms(600));
    room.send(0, "ATQ1\r");
    room.run(ms(600));
    room.send(0, "ATQ1\r");
    room.run(ms(100));
    // Four commands, two answers: "ATQ1" turns result codes off and already silences its own "OK".
    EXPECT_EQ(room.take(0), "OK\r\nOK\r\n");
    EXPECT_EQ(room.modems[0]->state().atQ, 1);
    // 2100 ms after "ATO0". The later commands must not restart the delay: counted from the second
    // "ATQ1" at 1200 ms, the link would not be up before 3200 ms.
    room.run(ms(800));
    EXPECT_TRUE(room.modems[0]->inDataMode());
}

TEST(Link, GoesDownWhenTheSlaveVanishes) {
    LinkedPair pair;
    // An absolute time on the room's clock, which already stands at 2001 ms here.
    pair.slave().faults().vanishAt = pair.now + ms(10);
    pair.run(ms(20));
    EXPECT_TRUE(pair.slave().gone());
    EXPECT_FALSE(pair.master().linked());
    // Losing the peer puts the master back in command mode without an escape.
    pair.send(0, "AT\r");
    pair.run(ms(50));
    EXPECT_EQ(pair.take(0), "OK\r\n");
}

// --- Escape --------------------------------------------------------------------------------

TEST(Escape, PlusesFramedBySilenceReturnToCommandsWithTheLinkKept) {
    LinkedPair pair([](auto& s) { s.atX = 1; });
    // The silence the pluses need before them; the next 999 ms and 2 ms bracket the one second
    // needed after them.
    pair.run(ms(1000));
    pair.send(0, "+++");
    pair.run(ms(999));
    EXPECT_EQ(pair.take(0), "");
    pair.run(ms(2));
    EXPECT_EQ(pair.take(0), "OK\r\n");
    EXPECT_TRUE(pair.master().linked());
    EXPECT_FALSE(pair.master().inDataMode());
    EXPECT_EQ(pair.take(1), ""); // the pluses never reached the other side

    // Data for a modem that is linked but in command mode is dropped, not kept for later or mixed
    // into the listing, which reports the link as "ATS=1".
    pair.send(1, "lost");
    pair.send(0, "ATI1\r");
    pair.run(ms(100));
    const std::string listing = pair.take(0);
    EXPECT_NE(listing.find("ATS=1"), std::string::npos);
    EXPECT_EQ(listing.find("lost"), std::string::npos);
}

TEST(Escape, PlusesRightAfterDataAreData) {
    LinkedPair pair([](auto& s) { s.atX = 1; });
    pair.send(0, "x");
    // Just 100 ms of silence before the pluses, too short for the guard, so the long silence after
    // them does not count.
    pair.run(ms(100));
    pair.send(0, "+++");
    pair.run(ms(2000));
    EXPECT_TRUE(pair.master().inDataMode());
    EXPECT_EQ(pair.take(1), "x+++");
}

TEST(Escape, FewerThanThreePlusesArePassedOnAfterTheGuard) {
    LinkedPair pair([](auto& s) { s.atX = 1; });
    pair.run(ms(1000));
    pair.send(0, "++");
    // The pluses are held back while they could still become an escape, then delivered once the
    // guard has run out.
    pair.run(ms(2000));
    EXPECT_TRUE(pair.master().inDataMode());
    EXPECT_EQ(pair.take(1), "++");
}

TEST(Escape, OffByDefaultSoPlusesAreData) {
    LinkedPair pair;
    pair.run(ms(1000));
    pair.send(0, "+++");
    pair.run(ms(2000));
    EXPECT_TRUE(pair.master().inDataMode());
    EXPECT_EQ(pair.take(1), "+++");
}

TEST(Escape, AutoConnectCommandRestartsTheLink) {
    LinkedPair pair;
    // Puts the master in command mode directly, since the escape is off by default.
    pair.master().enterCommandMode(pair.now);
    pair.send(0, "ATO0\r");
    pair.run(ms(100));
    EXPECT_EQ(pair.take(0), "OK\r\n");
    // "ATO0" drops the running link and starts the connect delay afresh, so the pair is down at
    // 100 ms and up again by 2100 ms.
    EXPECT_FALSE(pair.master().linked());
    pair.run(ms(2000));
    EXPECT_TRUE(pair.master().inDataMode());
}

TEST(Escape, AutoConnectOffEndsTheLinkForGood) {
    LinkedPair pair;
    pair.master().enterCommandMode(pair.now);
    pair.send(0, "ATO1\r");
    pair.run(ms(10000));
    EXPECT_FALSE(pair.master().linked());
    EXPECT_FALSE(pair.slave().linked());
}

// --- Search --------------------------------------------------------------------------------

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // getline removes the '\n', so it is put back; the '\r' stays, and "OK\r\n" compares equal
        // to the whole reply.
        lines.push_back(line + "\n");
    }
    return lines;
}

// The tool's reading of a result line: the last 'S' or 'N', and the address before it.
std::string addressTheToolReads(const std::string& line) {
    if (line.size() <= 20) {
        return "?";
    }
    // Searching from the end finds the flag before any 'S' or 'N' in the name. Stopping at 1 keeps
    // the unsigned index from wrapping below zero.
    for (size_t i = line.size() - 1; i >= 1; --i) {
        if (line[i] == 'S' || line[i] == 'N') {
            // Too few characters before the flag to hold an address; the subtractions below would
            // wrap.
            if (i < 15) {
                return "";
            }
            // The 14 characters of the address and a comma stand before the flag:
            // "00A7-3C-000002,S" gives "00A7", "3C" and "000002", leaving out the dashes.
            return line.substr(i - 15, 4) + line.substr(i - 10, 2) + line.substr(i - 7, 6);
        }
    }
    return "";
}

struct SearchRoom : Room {
    SearchRoom() {
        add(kMasterAddress, [](auto& s) { s.atR = 0, s.atO = 1; });
        // Both flag letters are in the name on purpose, to catch a reading that takes the first
        // one it meets.
        add(kSlaveAddress, [](auto& s) { s.name = "Pump SN"; });
        add("00A7-3C-000003", [](auto& s) { s.atH = 0; });            // hidden
        add("00A7-3C-000004", [](auto& s) { s.atR = 0, s.atO = 1; }); // another master
        air.addStranger({"5C1D-90-ABCDEF", "Phone", false});
    }
};

TEST(Search, ListsDiscoverableModemsAndStrangersOverTheSearchTime) {
    SearchRoom room;
    room.send(0, "ATF?\r");
    room.run(ms(10));
    EXPECT_EQ(room.take(0), sim::kInquiryStart);
    room.run(ms(990)); // the first of three results comes at a quarter of 4 s
    EXPECT_EQ(room.take(0), "");
    // At 4100 ms the results due at 1, 2 and 3 s and the end at 4 s are in: three results, the end
    // line and "OK" make five lines.
    room.run(ms(3100));
    const auto lines = linesOf(room.take(0));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], sim::kInquiryEnd);
    EXPECT_EQ(lines[4], sim::kOk);

    // Results are numbered from 1 without gaps: the hidden modem and the searching one take no
    // number.
    const char* expected[][2] = {
        {"1", "00A73C000002"}, {"2", "00A73C000004"}, {"3", "5C1D90ABCDEF"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].substr(0, 1), expected[i][0]);
        EXPECT_EQ(addressTheToolReads(lines[i]), expected[i][1]) << lines[i];
    }
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), ",S\r\n"); // a slave takes links
    EXPECT_EQ(lines[1].substr(lines[1].size() - 4), ",N\r\n");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), ",N\r\n");
}

TEST(Search, ANewCommandEndsIt) {
    SearchRoom room;
    room.send(0, "ATF?\r");
    room.run(ms(1500));
    // The start line and the first result, which came at about 1 s.
    EXPECT_EQ(linesOf(room.take(0)).size(), 2u);
    room.send(0, "AT\r");
    room.run(ms(5000));
    // The broken-off search leaves nothing behind: no more results, no end line and no "OK" of its
    // own.
    EXPECT_EQ(room.take(0), "OK\r\n");
}

TEST(Search, LinkedModemsAreNotFound) {
    LinkedPair pair;
    pair.add("00A7-3C-000005", [](auto& s) { s.atR = 0, s.atO = 1; });
    pair.send(2, "ATF?\r");
    pair.run(ms(5000));
    // The end follows the start at once, though neither linked modem was hidden.
    EXPECT_EQ(pair.take(2), std::string(sim::kInquiryStart) + std::string(sim::kInquiryEnd) +
                                std::string(sim::kOk));
}

} // namespace
} // namespace simtest
