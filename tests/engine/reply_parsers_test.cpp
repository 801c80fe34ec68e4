// The listing and address parsers over transcripts: what each item fills, the limits of the
// text items, and the near-misses that must fill nothing.

#include "engine/reply_parsers.h"
#include "sim/modem_state.h"
#include "sim/replies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Every field set to a value no listing below gives, so that a field a row must not touch shows.
ModemSettings base() {
    ModemSettings s;
    s.atC = s.atE = s.atG = s.atH = s.atK = s.atM = s.atO = s.atQ = s.atR = s.atS = s.atX = 7;
    s.atL = '3';
    s.baudIndex = 5;
    s.name = L"kept";
    s.pinCode = L"kept";
    s.bondAddress = L"1111-11-111111";
    // The plain form is kept in step with the dashed one, so a row that leaves the bond alone
    // needs to mention neither.
    s.bondAddressPlain = L"111111111111";
    return s;
}

// Ties the parser to the simulator's own wording of a listing. Four items are given values that
// differ from base(); the others are the simulated modem's defaults.
std::string simulatedListing() {
    sim::ModemState modem;
    modem.name = "Bench";
    modem.pinCode = "0000";
    modem.bondAddress = "0012-6F-A1B2C3";
    modem.atL = '1';
    std::string text;
    for (const std::string& line : sim::settingsListing(modem, true)) {
        text += line;
    }
    return text;
}

// A row gives a text and the changes it should make to base(), so a row with an empty function
// claims that nothing is filled.
struct ListingRow {
    const char* name;
    std::string text;
    void (*expect)(ModemSettings&); // what the parser changes in base()
    ListingVariant variant = ListingVariant::Standard;
    // With 7, the ATR after the seven bytes of "ATC=1\r\n" begins at the end and is left out. With
    // 1, ATN begins at 0 and is still read to its comma.
    size_t itemsEnd = std::string::npos;
};

const ListingRow kListings[] = {
    {"SimulatedModem", simulatedListing(),
     [](ModemSettings& s) {
         s.atC = 1;
         s.atE = 1;
         s.atG = 0;
         s.atH = 1;
         s.atK = 0;
         s.atM = 0;
         s.atO = 0;
         s.atQ = 1;
         s.atR = 1;
         s.atS = 1;
         s.atX = 0;
         s.atL = '1';
         // The index comes from the code '1'; base() has 5.
         s.baudIndex = 3;
         s.name = L"Bench";
         s.pinCode = L"0000";
         s.bondAddress = L"0012-6F-A1B2C3";
         s.bondAddressPlain = L"00126FA1B2C3";
     }},
    {"Nothing", "",
     [](ModemSettings&) {
     }},
    {"OnlyWhatIsListed", "ATC=1\r\nATQ=0\r\n",
     [](ModemSettings& s) {
         s.atC = 1;
         s.atQ = 0;
     }},
    {"EchoNeedsItsEquals", "ATE1\r\nATO0\r\n",
     [](ModemSettings&) {
     }},
    {"EchoWithEquals", "ATE=0\r\nATO=1\r\n",
     [](ModemSettings& s) {
         s.atE = 0;
         s.atO = 1;
     }},
    {"OthersDoNotCheckTheEquals", "ATR:1\r\n",
     [](ModemSettings& s) {
         // A colon does as well as an equals sign here, unlike for ATE and ATO.
         s.atR = 1;
     }},
    {"CharacterMinusZero", "ATG=A\r\n",
     [](ModemSettings& s) {
         s.atG = 'A' - '0';
     }},
    {"LowerCaseIsNoItem", "atc=0\r\nAtR=0\r\n",
     [](ModemSettings&) {
     }},
    {"UnknownLetter", "ATZ=0\r\n",
     [](ModemSettings&) {
     }},
    {"CutAfterAT", "ATC=1 AT",
     [](ModemSettings& s) {
         // The "AT" at the very end has no letter after it and fills nothing.
         s.atC = 1;
     }},
    {"DigitCutShort", "ATR=",
     [](ModemSettings& s) {
         // With no character left the value reads as a zero byte: 0 - 48 wraps to 208 in a
         // uint8_t.
         s.atR = static_cast<uint8_t>(-'0');
     }},
    {"KnownBaudCode", "ATL=*\r\n",
     [](ModemSettings& s) {
         s.atL = '*';
         s.baudIndex = 0;
     }},
    {"UnknownBaudCode", "ATL=9\r\n",
     [](ModemSettings& s) {
         // The index stays at the 5 of base(), as no speed belongs to '9'.
         s.atL = '9';
     }},
    {"BondAddress", "ATD=0012-6F-A1B2C3, bonded\r\n",
     [](ModemSettings& s) {
         s.bondAddress = L"0012-6F-A1B2C3";
         s.bondAddressPlain = L"00126FA1B2C3";
     }},
    {"BondCutShort", "ATD=0012-6F",
     [](ModemSettings& s) {
         s.bondAddress = L"0012-6F";
         // Whatever arrived is stored, with its dash removed in the plain form.
         s.bondAddressPlain = L"00126F";
     }},
    // The bond item is 19 bytes long whatever it holds: an item inside it is skipped.
    {"ItemInsideTheBond", "ATD=ATC=1\r\nATR=1\r\n",
     [](ModemSettings& s) {
         // The 14 characters after "ATD=" are taken as the address, so neither ATC nor ATR is seen
         // as an item. There is no dash to remove, so both forms are equal.
         s.bondAddress = L"ATC=1\r\nATR=1\r\n";
         s.bondAddressPlain = L"ATC=1\r\nATR=1\r\n";
     }},
    {"NameEndsAtItsComma", "ATN=Kitchen,ATR=0\r\n",
     [](ModemSettings& s) {
         s.name = L"Kitchen";
         // Scanning goes on right behind the comma; the next item needs no line end before it.
         s.atR = 0;
     }},
    {"NameIsDecodedFromUtf8", "ATN=Caf\xc3\xa9,\r\n",
     [](ModemSettings& s) {
         s.name = L"Caf\u00e9";
     }},
    {"NameKeeps31", "ATN=" + std::string(35, 'n') + ",\r\nATR=1\r\n",
     [](ModemSettings& s) {
         s.name = std::wstring(31, L'n');
         // The search for the comma gives up after 32 characters, inside the run of letters, and
         // ATR is still found behind it.
         s.atR = 1;
     }},
    {"NameWithoutCommaRunsOn", "ATN=Kitchen\r\nATO=1\r\n",
     [](ModemSettings& s) {
         // Without a comma even the line ends and the ATO item become part of the name.
         s.name = L"Kitchen\r\nATO=1\r\n";
     }},
    {"TextEndsAtAZeroByte", "ATN=Kit\0chen,"s,
     [](ModemSettings& s) {
         // The zero byte ends the name although the comma comes later; the s suffix on the literal
         // keeps that byte in the text.
         s.name = L"Kit";
     }},
    {"EmptyName", "ATN=,ATC=0",
     [](ModemSettings& s) {
         // An empty item overwrites "kept", unlike an item that is not listed.
         s.name = L"";
         s.atC = 0;
     }},
    {"PinSearchStopsAfter30", "ATP=" + std::string(31, '7') + ",\r\n",
     [](ModemSettings& s) {
         // One of the 31 digits is lost; the master-side row below keeps all 31 of the same text.
         s.pinCode = std::wstring(30, L'7');
     }},
    {"MasterSideReadsThePinAsAName", "ATP=" + std::string(31, '7') + ",\r\n",
     [](ModemSettings& s) { s.pinCode = std::wstring(31, L'7'); }, ListingVariant::MasterSide},
    {"MasterSideKeeps31", "ATP=" + std::string(33, '7') + ",\r\n",
     [](ModemSettings& s) { s.pinCode = std::wstring(31, L'7'); }, ListingVariant::MasterSide},
    // Items begin before itemsEnd; their values may lie past it.
    {"ItemsEndBeforeAnItem", "ATC=1\r\nATR=1\r\n", [](ModemSettings& s) { s.atC = 1; },
     ListingVariant::Standard, 7},
    {"ValuePastItemsEnd", "ATN=Kitchen,", [](ModemSettings& s) { s.name = L"Kitchen"; },
     ListingVariant::Standard, 1},
};

class Listing : public testing::TestWithParam<ListingRow> {};

TEST_P(Listing, FillsWhatItListsAndNothingElse) {
    const ListingRow& row = GetParam();
    ModemSettings record = base();
    parseListing(row.text, row.variant, record, row.itemsEnd);
    ModemSettings expected = base();
    row.expect(expected);
    // Whole records are compared, so a field changed by mistake fails the row even though the row
    // does not name it.
    EXPECT_EQ(record, expected);
}

INSTANTIATE_TEST_SUITE_P(Transcripts, Listing, testing::ValuesIn(kListings),
                         [](const auto& row) { return std::string(row.param.name); });

struct AddressRow {
    const char* name;
    std::string text;
    std::wstring address;
};

// The limit is 20 characters: 14 for the address and 6 for " extra". Only a carriage return or a
// zero byte ends the text sooner; a line feed stays in it.
const AddressRow kAddresses[] = {
    {"Address", "0012-6F-A1B2C3\r\n", L"0012-6F-A1B2C3"},
    {"WithoutLineEnd", "0012-6F-A1B2C3", L"0012-6F-A1B2C3"},
    {"AtMost20", "0012-6F-A1B2C3 extra words\r\n", L"0012-6F-A1B2C3 extra"},
    {"Exactly20", "0012-6F-A1B2C3 extra\r\n", L"0012-6F-A1B2C3 extra"},
    {"OnlyALineEnd", "\r\n", L""},
    {"Nothing", "", L""},
    {"LineFeedIsKept", "0012\n-6F\r\n", L"0012\n-6F"},
    {"ZeroByteEndsIt", "0012\0-6F\r\n"s, L"0012"},
};

class Address : public testing::TestWithParam<AddressRow> {};

TEST_P(Address, RunsToTheCarriageReturn) {
    // The result is returned, not stored in a record, so a reply without an address shows as an
    // empty string.
    EXPECT_EQ(parseAddress(GetParam().text), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Transcripts, Address, testing::ValuesIn(kAddresses),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
