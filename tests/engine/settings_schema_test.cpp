// Every setting of the schema makes the whole trip: settings file -> record -> command -> the
// modem -> its listing -> record, and arrives as it left. And the one rule for refused text.

#include "engine/entries.h"
#include "engine/refused_text.h"
#include "engine/reply_parsers.h"
#include "engine/settings_codec.h"
#include "engine/settings_schema.h"
#include "protocol/text.h"
#include "sim/modem_state.h"
#include "sim/replies.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

// A value for every key that differs from what a new modem holds.
constexpr std::string_view kFile = "[INFORMATION]\r\n"
                                   "DEVICE NAME=Bench \xC3\xA9\r\n"
                                   "DEVICE ADDRESS=0012-6F-3A4B5C\r\n"
                                   "DEVICE PIN CODE=0000\r\n"
                                   "DEVICE REMOTE BOND ADDRESS=0012-6F-112233\r\n"
                                   "[PORT]\r\n"
                                   "BAUD RATE=3\r\n"
                                   "BAUD RATE CHR=49\r\n"
                                   "STOP BIT=1\r\n"
                                   "PARITY=2\r\n"
                                   "[MODEM SETTING]\r\n"
                                   "ATC=0\r\nATE=0\r\nATG=1\r\nATH=0\r\nATO=1\r\nATQ=0\r\nATR=0\r\n"
                                   "ATX=1\r\n";

// Lines are joined with nothing between them, so each line end must already be part of what
// settingsListing returns.
std::string listingOf(const sim::ModemState& state) {
    std::string text;
    for (const std::string& line : sim::settingsListing(state, false)) {
        text += line;
    }
    return text;
}

// Compares one setting only: the row's value from a is copied over a copy of b, and if the copy
// still equals b, the two already agreed on it. Differences in other settings don't matter,
// because those fields of the copy come from b.
bool sameFields(const SettingRow& row, const ModemSettings& a, const ModemSettings& b) {
    ModemSettings copy = b;
    copySetting(row, copy, a);
    return copy == b;
}

// The trip, made once for all rows.
struct Trip {
    ModemSettings loaded; // from the file
    Target profile;       // the same file read strictly
    ModemSettings before; // a new modem's listing
    ModemSettings after;  // its listing once every command was applied
    std::vector<std::wstring> commands;
    std::vector<bool> taken; // by the modem, per row

    // The order matters: the new modem's listing has to be parsed into before ahead of the loop,
    // since the loop changes that same modem and the commands are worked out from the difference
    // between loaded and before.
    Trip() {
        const auto file = ini::Document::parse(std::string(kFile));
        vtl::readLenient(file, loaded);
        // Save Setting derives the plain bond address from the dashed one.
        loaded.bondAddressPlain = withoutDashes(loaded.bondAddress);
        auto strict = vtl::readStrict(file);
        // If the strict reader refuses the file, profile stays default-constructed and the
        // expectations on it report the problem, where std::get would throw inside the
        // constructor.
        if (auto* t = std::get_if<Target>(&strict)) {
            profile = *t;
        }
        sim::ModemState modem;
        parseListing(listingOf(modem), ListingVariant::Standard, before);
        for (const SettingRow& row : settingRows()) {
            const auto command = entryCommand(Entry{.field = row.field}, loaded, before, true);
            // A row without a command still gets an entry, an empty string, so commands and taken
            // keep the same positions as settingRows(). The tests index both vectors by row.
            commands.push_back(command.value_or(L""));
            const std::string line = toUtf8(commands.back());
            // applySetting takes the command without its "AT", so "ATE0" is passed as "E0". The
            // size test comes first because substr(2) throws on the empty string of a row without
            // a command; such a row counts as not taken.
            taken.push_back(line.size() > 2 && sim::applySetting(modem, line.substr(2)));
        }
        // Starting from before means that a field the listing doesn't carry keeps its earlier
        // value instead of a default.
        after = before;
        parseListing(listingOf(modem), ListingVariant::Standard, after);
    }
};

// The static is built on the first call, whichever test makes it, and is const afterwards, so the
// tests can share it in any order or run alone under a filter.
const Trip& trip() {
    static const Trip t;
    return t;
}

class EveryRow : public testing::TestWithParam<Key> {};

TEST_P(EveryRow, MakesTheWholeTripUnchanged) {
    const SettingRow& row = rowOf(GetParam());
    const Trip& t = trip();
    // The row's position is found by subtracting addresses. This holds only while rowOf returns a
    // reference into the settingRows() array itself; with a copy the subtraction would be
    // undefined.
    const size_t i = static_cast<size_t>(&row - settingRows().data());
    // Guards the checks below: if the file held the same value as a new modem, loaded and after
    // would agree even though nothing had been sent.
    EXPECT_FALSE(sameFields(row, t.loaded, t.before)) << "the file must change the setting";
    EXPECT_TRUE(t.taken[i]) << toUtf8(t.commands[i]);
    EXPECT_TRUE(sameFields(row, t.loaded, t.after)) << toUtf8(t.commands[i]);

    // The strict reader wants the key, with the value the lenient one loads.
    EXPECT_TRUE(t.profile.has(row.key));
    EXPECT_TRUE(sameFields(row, t.loaded, t.profile.values));
}

// The first two checks compare addresses, not contents, so each lookup must lead to the very same
// table element and not to an equal one.
TEST_P(EveryRow, IsFoundByEachOfItsNames) {
    const SettingRow& row = rowOf(GetParam());
    EXPECT_EQ(rowOf(row.field), &row);
    EXPECT_EQ(rowOfLetter(row.letter), &row);
    EXPECT_EQ(keyOf(row.cliName), row.key);
    EXPECT_EQ(fieldOf(row.key), row.field);
}

// GoogleTest wants parameter names that are unique and made of letters, digits and underscores, so
// keyName has to give such a name for each key.
INSTANTIATE_TEST_SUITE_P(Schema, EveryRow, testing::ValuesIn(allKeys()),
                         [](const auto& row) { return std::string(keyName(row.param)); });

TEST(Schema, WhatIsReadBackWritesTheSameFile) {
    const Trip& t = trip();
    ModemSettings read = t.after;
    read.address = t.loaded.address; // the address comes from its own reply, not the listing
    ini::Document written = ini::Document::parse("");
    ASSERT_TRUE(vtl::write(written, read));
    ModemSettings again;
    vtl::readLenient(written, again);
    ModemSettings expected;
    // The file is read afresh here because t.loaded had its plain bond address filled in after
    // reading. Both sides of the comparison now come straight from readLenient.
    vtl::readLenient(ini::Document::parse(std::string(kFile)), expected);
    EXPECT_EQ(again, expected);
}

TEST(Schema, NothingIsSentWhenTheModemAlreadyHoldsTheFile) {
    const Trip& t = trip();
    for (const SettingRow& row : settingRows()) {
        ModemSettings wanted = t.loaded;
        // The comparison is with after, not before: once the modem holds the wanted value there is
        // no difference left, so the result must be empty for the same rows that gave commands
        // during the trip.
        EXPECT_FALSE(entryCommand(Entry{.field = row.field}, wanted, t.after, true)) << row.cliName;
    }
}

struct RefusalRow {
    const char* name;
    std::wstring_view text;
    TextRefusal withComma;    // for a name or PIN code
    TextRefusal withoutComma; // for a bond address
};

// Two literals need their odd form. The Nul row gives its length, 3, because a view made from the
// pointer alone would stop at "a". The NoBreakSpace literal is split because "b" is a hex digit
// and would be read as part of the escape. LastC1 and NoBreakSpace sit on either side of the
// boundary: 0x9F is refused, 0xA0 is not. In ControlBeforeComma the comma stands first in the
// text, yet the control character is the reason reported.
const RefusalRow kRefusals[] = {
    {"Plain", L"Kitchen 2", TextRefusal::None, TextRefusal::None},
    {"Empty", L"", TextRefusal::None, TextRefusal::None},
    {"LineFeed", L"a\nb", TextRefusal::ControlCharacter, TextRefusal::ControlCharacter},
    {"CarriageReturn", L"a\r", TextRefusal::ControlCharacter, TextRefusal::ControlCharacter},
    {"Nul", std::wstring_view(L"a\0b", 3), TextRefusal::ControlCharacter,
     TextRefusal::ControlCharacter},
    {"Delete", L"a\x7F", TextRefusal::ControlCharacter, TextRefusal::ControlCharacter},
    {"NextLine", L"a\x85", TextRefusal::ControlCharacter, TextRefusal::ControlCharacter},
    {"LastC1", L"\x9F", TextRefusal::ControlCharacter, TextRefusal::ControlCharacter},
    {"NoBreakSpace",
     L"a\xA0"
     L"b",
     TextRefusal::None, TextRefusal::None},
    {"Accent", L"Caf\xE9", TextRefusal::None, TextRefusal::None},
    {"Comma", L"a,b", TextRefusal::Comma, TextRefusal::None},
    {"ControlBeforeComma", L"a,\tb", TextRefusal::ControlCharacter, TextRefusal::ControlCharacter},
};

TEST(RefusedText, OneRuleForEveryText) {
    for (const RefusalRow& row : kRefusals) {
        EXPECT_EQ(refusalOf(row.text, true), row.withComma) << row.name;
        EXPECT_EQ(refusalOf(row.text, false), row.withoutComma) << row.name;
    }
}

TEST(RefusedText, ReachesTheWalksAndTheCommandLine) {
    ModemSettings wanted;
    wanted.name = L"Bench\x85";
    const ModemSettings read;
    EXPECT_FALSE(entryCommand(Entry{.field = Field::Name}, wanted, read, true));
    // The same text gives a command once the last argument is false, which shows that the empty
    // result above comes from the refusal and not from a lack of difference between wanted and
    // read.
    EXPECT_TRUE(entryCommand(Entry{.field = Field::Name}, wanted, read, false));
    EXPECT_TRUE(checkText(Key::Name, wanted.name));
    // checkText gives a value when the text is refused. A comma is enough for a PIN code, as the
    // key selects the stricter form of the rule.
    EXPECT_TRUE(checkText(Key::Pin, L"12,4"));
    EXPECT_FALSE(checkText(Key::Pin, L"1234"));
}

} // namespace
