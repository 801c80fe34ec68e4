// Units tables: what is read, and what is refused naming the file, line and key.

#include "production/units_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Feeds small units tables to parseUnits as in-memory text and checks what comes back, a
// UnitsTable or a UnitsError. Most cases are rows of one parameterized suite, where a null error
// means the text must be read, and any other error is a fragment the refusal must contain. A row
// that is read may also pin down its first unit, which is flattened to one string for comparison.
// Two separate tests cover what a row does not show: the values and line number kept for each
// unit, and the errors readUnits gives for a path on disk.
struct TableCase {
    const char* name;
    std::string text;
    const char* error;              // nullptr: read
    const char* firstRow = nullptr; // when read: the first unit as "key='value' ..."
};

// Walks t.keys rather than the values, so the text follows the column order of the header:
// "pin\tname\nA1\tVT-1\n" gives "pin='A1' name='VT-1'". Both at() calls throw when there is no
// row, or when a listed key has no value, which fails the test instead of comparing a partial
// text.
std::string firstRowOf(const UnitsTable& t) {
    std::string text;
    for (const Key k : t.keys) {
        const std::string key(keyName(k));
        text += (text.empty() ? "" : " ") + key + "='" + t.rows.at(0).values.at(key) + "'";
    }
    return text;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase. A failing case then prints its name.
void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitsTables : public testing::TestWithParam<TableCase> {};

TEST_P(UnitsTables, AreReadOrRefusedWithTheLine) {
    const TableCase& c = GetParam();
    const auto table = parseUnits("units.csv", c.text);
    if (c.error == nullptr) {
        // The streamed std::get runs only when the assertion fails, that is when the variant does
        // hold the error. On success it is not evaluated and cannot throw.
        ASSERT_TRUE(std::holds_alternative<UnitsTable>(table)) << std::get<UnitsError>(table).text;
        if (c.firstRow != nullptr) {
            EXPECT_EQ(firstRowOf(std::get<UnitsTable>(table)), c.firstRow);
        }
    } else {
        ASSERT_TRUE(std::holds_alternative<UnitsError>(table));
        const std::string& text = std::get<UnitsError>(table).text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: each refusal must begin with the file name that was passed in.
        EXPECT_EQ(text.rfind("units.csv: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitsTables,
    testing::Values(
        TableCase{"Plain", "name,pin\nVT-1,1234\nVT-2,5678\n", nullptr},
        TableCase{"CrLfNoFinalBreakAndBom", "\xEF\xBB\xBFname,pin\r\nVT-1,1234", nullptr},
        TableCase{"QuotedPlainValue", "name\n\"VT \"\"one\"\"\"\n", nullptr},
        TableCase{"AnyListedKey", "name,baud,bond\nA,9600,0012-34-56789A\n", nullptr},
        TableCase{"Empty", "", "empty"}, TableCase{"BlankLinesOnly", "\n\r\n", "empty"},
        TableCase{"HeaderOnly", "name,pin\n", "no unit"},
        TableCase{"UnknownKey", "name,colour\nA,red\n", "line 1: unknown key 'colour'"},
        TableCase{"KeyTwice", "name,name\nA,B\n", "named twice"},
        TableCase{"CommaInName", "name,pin\nok,1\n\"a,b\",2\n", "line 3: name='a,b'"},
        TableCase{"ControlInName",
                  "name\nA\x01"
                  "B\n",
                  "line 2: name="},
        TableCase{"LineBreakInQuotedName", "name,pin\n\"a\nb\",1\nC,2\n", "line 2: name="},
        TableCase{"PinTooLong", "name,pin\nA,12345678901234567\n", "line 2: pin="},
        TableCase{"BadBaud", "baud\n9601\n", "line 2: baud='9601'"},
        TableCase{"TooFewFields", "name,pin\nA\n", "line 2: 1 fields where the header names 2"},
        TableCase{"TooManyFields", "name,pin\nA,1,\n", "line 2: 3 fields"},
        TableCase{"RowAfterQuotedBreakCountsLines", "name,pin\n\"a\"\"\",1\nB,1,2\n",
                  "line 3: 3 fields"},
        TableCase{"NotUtf8", "name\nA\nB\xff\n", "line 3: not a text file"},
        TableCase{"NulByte", std::string("name\nA\0\n", 8), "line 2: not a text file"},
        TableCase{"QuoteNotClosed", "name\n\"A\n", "line 2: a quoted field is not closed"},
        TableCase{"TextAfterQuote", "name\n\"A\"B\n", "line 2: text after a closing quote"},
        // Tables as spreadsheets save them: the header line chooses the separator.
        TableCase{"Semicolons", "name;pin\nVT-1;1234\n", nullptr, "name='VT-1' pin='1234'"},
        TableCase{"Tabs", "pin\tname\nA1\tVT-1\n", nullptr, "pin='A1' name='VT-1'"},
        TableCase{"SemicolonsBomCrLf", "\xEF\xBB\xBFname;pin\r\nVT-1;1234\r\nVT-2;1\r\n", nullptr,
                  "name='VT-1' pin='1234'"},
        TableCase{"TabsBomCrLfNoFinalBreak", "\xEF\xBB\xBFname\tpin\r\nVT-1\t1234", nullptr,
                  "name='VT-1' pin='1234'"},
        TableCase{"SeparatorFromHeaderAfterBlankLines", "\r\n\nname;pin\nVT-1;1\n", nullptr,
                  "name='VT-1' pin='1'"},
        TableCase{"OneColumnKeepsSemicolonsInValues", "name\nVT;1\n", nullptr, "name='VT;1'"},
        TableCase{"QuotedSemicolon", "name;pin\n\"VT;1\";\"1;2\"\n", nullptr,
                  "name='VT;1' pin='1;2'"},
        TableCase{"QuotedTabInTabsIsOneField", "pin\tname\n\"1\t2\"\tVT\n", "line 2: pin='1\t2'"},
        TableCase{"CommaIsTextWithSemicolons", "name;pin\na,b;1\n", "line 2: name='a,b'"},
        TableCase{"TextAfterQuoteWithSemicolons", "name;pin\n\"A\",1\n",
                  "line 2: text after a closing quote"},
        TableCase{"CommaInHeaderWins", "name,pin;baud\nA,1\n", "line 1: unknown key 'pin;baud'"},
        TableCase{"UnknownKeyWithSemicolons", "name;Colour \nA;red\n",
                  "line 1: unknown key 'Colour' in the header"},
        // Keys in any case with blanks around them; values exactly as written.
        TableCase{"HeaderInCapitals", "NAME,Pin\nVT-1,1234\n", nullptr, "name='VT-1' pin='1234'"},
        TableCase{"HeaderWithBlanks", " name , pin\t\nVT-1,1234\n", nullptr,
                  "name='VT-1' pin='1234'"},
        TableCase{"TabHeaderWithBlanks", " Name \t PIN\nVT-1\t1234\n", nullptr,
                  "name='VT-1' pin='1234'"},
        TableCase{"BlanksInQuotedValuesKept", "name , pin\n\" VT 1 \",\" 12 \"\n", nullptr,
                  "name=' VT 1 ' pin=' 12 '"},
        TableCase{"BlanksInPlainValuesKept", "name ; pin\n VT 1 ; 12 \n", nullptr,
                  "name=' VT 1 ' pin=' 12 '"},
        TableCase{"KeyTwiceInAnotherCase", "name,pin,Name\nA,1,B\n",
                  "line 1: the key 'name' is named twice in the header"},
        TableCase{"KeyTwiceWithBlanks", "pin;name; PIN \n1;A;2\n",
                  "line 1: the key 'pin' is named twice"},
        // Two units of one name.
        TableCase{"NameRepeated", "name,pin\nVT-1,1\nVT-2,2\nVT-1,3\n",
                  "line 4 repeats the name of line 2 (name='VT-1')"},
        TableCase{"NameRepeatedCountsFileLines", "pin;name\r\n\r\n1;VT-1\r\n2;VT-2\r\n\r\n3;VT-1",
                  "line 6 repeats the name of line 3"},
        TableCase{"NamesDifferingInBlanksAreTwo", "name\nVT-1\n\"VT-1 \"\n", nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UnitsTable, KeepsEachRowsValuesAndLine) {
    const auto good = parseUnits("u.csv", "pin,name\n1234,\"VT \"\"x\"\"\"\n\n0000,VT-2\n");
    ASSERT_TRUE(std::holds_alternative<UnitsTable>(good)) << std::get<UnitsError>(good).text;
    const UnitsTable& t = std::get<UnitsTable>(good);
    // The keys keep the header's order, here pin before name, not the order in which Key declares
    // them or an alphabetical one.
    ASSERT_EQ(t.keys, (std::vector<Key>{Key::Pin, Key::Name}));
    // An ASSERT rather than an EXPECT, because the lines below index rows 0 and 1 and would read
    // past the end if a row were missing.
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].values.at("name"), "VT \"x\"");
    EXPECT_EQ(t.rows[0].values.at("pin"), "1234");
    EXPECT_TRUE(t.rows[0].target.has(Key::Name));
    EXPECT_EQ(t.rows[1].line, 4);
    EXPECT_EQ(t.rows[1].values.at("name"), "VT-2");
}

// Takes one directory through three states: the file is absent, then present, and last the
// directory itself is given as the path. Where an error is expected, std::get throws if a table
// came back, so an unexpected success also fails the test.
TEST(UnitsTable, FileErrorsNameThePath) {
    TempDir dir;
    const std::string path = (dir.path() / "units.csv").string();
    EXPECT_NE(std::get<UnitsError>(readUnits(path)).text.find("no such units table"),
              std::string::npos);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before readUnits opens it.
    std::ofstream(path) << "name\nVT-9\n";
    const auto table = readUnits(path);
    ASSERT_TRUE(std::holds_alternative<UnitsTable>(table));
    EXPECT_EQ(std::get<UnitsTable>(table).rows.at(0).values.at("name"), "VT-9");
    EXPECT_NE(std::get<UnitsError>(readUnits(dir.str())).text.find("not a regular file"),
              std::string::npos);
}

} // namespace
