// The settings listing and the address line, read the way the tool reads them: through a port,
// with the protocol core's receive rules and parsers.

#include "sim/replies.h"
#include "sim/sim_port.h"

#include "engine/step_state.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include "sim_bench.h"

#include <gtest/gtest.h>

namespace simtest {
namespace {

using sim::ms;

// What the tool's record should hold after parsing the listing of `state`.
ModemSettings recordOf(const sim::ModemState& state) {
    // The modem's own address is left unset, because the listing does not carry it; it comes from
    // the answer to "ATB?".
    ModemSettings r;
    r.atC = state.atC;
    r.atE = state.atE;
    // The listing tells only zero from non-zero here: a state of 60 reads back as 1.
    r.atG = state.atG != 0 ? 1 : 0;
    r.atH = state.atH;
    r.atK = state.atK;
    r.atL = static_cast<uint8_t>(state.atL);
    // 0xFF marks a code that is not in the tool's list of rates.
    r.baudIndex = baudIndexOfCode(r.atL).value_or(0xFF);
    r.atM = state.atM;
    r.atO = state.atO;
    r.atQ = state.atQ;
    r.atR = state.atR;
    // These modems are on no air and so have no link to report.
    r.atS = 0;
    r.atX = state.atX;
    r.name = fromBytes(state.name);
    r.pinCode = fromBytes(state.pinCode);
    r.bondAddress = fromBytes(state.bondAddress);
    r.bondAddressPlain = withoutDashes(r.bondAddress);
    return r;
}

// Sends one command the way a page does and runs `rule` on its reply until it is done
// or `limit` ticks of silence pass. Returns the tick count it took, or -1.
int exchange(sim::SimPort& port, StepState& steps, std::string_view command, Rule rule,
             bool readEchoOn, int limit = 300) {
    // One StepState serves several commands, and the lines of the last reply must not count
    // towards this one.
    steps.lineCount = 0;
    steps.sendCommand(command);
    for (int tick = 1; tick <= 1000; ++tick) {
        // The tick comes before the drain, so that bytes arriving in this tick are read in it.
        port.tick();
        steps.drainWithRule(rule, readEchoOn);
        if (steps.stepDone) {
            return tick;
        }
        // With the default limit of 300, the wait is given up when the count reaches 301. The
        // loop's own bound of 1000 ticks also ends an exchange in which bytes keep coming but the
        // rule is never met.
        if (++steps.tickCount > limit) {
            return -1;
        }
    }
    return -1;
}

struct ListingCase {
    const char* name;
    std::function<void(sim::ModemState&)> setUp;
};

class ListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingTest, CompletesAndParsesBackToTheModemsState) {
    sim::ModemConfig config;
    config.state.address = "00A7-3C-1F2E3D";
    GetParam().setUp(config.state);
    sim::SimModem modem(config);
    sim::SimPort port(modem);
    const auto rate = sim::rateOfBaudCode(config.state.atL).value();
    // The port counts stop bits differently from the modem: 0 is one stop bit and 2 is two, while
    // the modem's own setting is 0 or 1.
    port.setParameters(3, rate, 8, config.state.atK == 0 ? 0 : 2, config.state.atM);
    ASSERT_TRUE(port.open().ok());
    StepState steps(port);

    // The rule has to be told whether an echo will come, and the row decides that.
    ASSERT_GT(exchange(port, steps, "ATI1", Rule::Listing, config.state.atE != 0), 0);
    EXPECT_GE(steps.lineCount, 15);
    // Nothing may follow that the listing rule would clear the buffer for.
    for (int i = 0; i < 100; ++i) {
        port.tick();
        steps.drainWithRule(Rule::Listing, config.state.atE != 0);
    }
    ModemSettings parsed;
    steps.parseSettingsListing(parsed);
    // Compared after the extra ticks, so a buffer cleared too late in the exchange would show up
    // here as lost values.
    EXPECT_EQ(parsed, recordOf(modem.state()));

    ASSERT_GT(exchange(port, steps, "ATB?", Rule::FirstReply, config.state.atE != 0), 0);
    steps.parseAddressReply(parsed);
    EXPECT_EQ(parsed.address, L"00A7-3C-1F2E3D");
}

const ListingCase kListings[] = {
    {"Factory",
     [](auto&) {
     }},
    {"EchoOff",
     [](auto& s) {
         s.atE = 0;
     }},
    {"ResultCodesOn",
     [](auto& s) {
         s.atQ = 0;
     }},
    {"EchoOffResultCodesOn",
     [](auto& s) {
         s.atE = 0, s.atQ = 0;
     }},
    {"BondedMaster",
     [](auto& s) {
         s.atR = 0;
         s.bondAddress = "0012-A4-B5C6D7";
         s.atO = 1;
     }},
    {"EveryOtherValueChanged",
     [](auto& s) {
         s.atC = 0, s.atG = 60, s.atH = 0, s.atX = 1;
     }},
    {"LongestNameAndPin",
     [](auto& s) {
         // 31 characters in the name and 16 in the PIN.
         s.name = "abcdefghijklmnopqrstuvwxyz01234";
         s.pinCode = "0123456789abcdef";
     }},
    {"NameLooksLikeItems",
     [](auto& s) {
         // The name holds text that looks like other items, with values unlike the modem's real
         // ones, so a parser that searches the whole listing for "ATX=" would be caught.
         s.name = "ATX=1 ATE=0 ATR=0";
     }},
    {"Utf8Name",
     [](auto& s) {
         // The literal is split because 'c' is a hex digit, which the \xBC escape would otherwise
         // swallow.
         s.name = "K\xC3\xBC"
                  "che";
     }},
    {"SlowLine9600TwoStopBitsEvenParity",
     [](auto& s) {
         s.atL = '1', s.atK = 1, s.atM = 2;
     }},
    {"Line1200",
     [](auto& s) {
         // Not every rate code is a digit: '*' stands for 1200 baud.
         s.atL = '*';
     }},
    {"Line921600",
     [](auto& s) {
         s.atL = '8';
     }},
};

INSTANTIATE_TEST_SUITE_P(States, ListingTest, ::testing::ValuesIn(kListings), RowName());

TEST(Listing, HasEveryItemOfTheCommandSet) {
    sim::ModemState state;
    std::string text;
    for (const auto& line : sim::settingsListing(state, false)) {
        text += line;
    }
    // The comma after the name and the PIN pins down where the value ends, so a longer value with
    // the same start would not pass.
    for (const char* item :
         {"ATC=1", "ATD=0000-00-000000", "ATE=1", "ATG=0", "ATH=1", "ATK=0", "ATL=5", "ATM=0",
          "ATN=VANTORELL,", "ATO=0", "ATP=5827,", "ATQ=1", "ATR=1", "ATS=0", "ATX=0"}) {
        EXPECT_NE(text.find(item), std::string::npos) << item;
    }
}

TEST(Listing, BaudCodesAgreeWithTheToolsList) {
    for (const auto& entry : kBaudList) {
        // Checks one direction: each code of the tool's list must have the same rate in the
        // simulator. A code known to the simulator alone would go unnoticed.
        EXPECT_EQ(sim::rateOfBaudCode(entry.code), entry.rate) << entry.code;
    }
}

} // namespace
} // namespace simtest
