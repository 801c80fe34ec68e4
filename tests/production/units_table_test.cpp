// Units tables: what is read, and what is refused naming the file, line and key.

#include "cli/units_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct TableCase {
    const char* name;
    std::string text;
    const char* error; // nullptr: read
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnitsTables : public testing::TestWithParam<TableCase> {};

TEST_P(UnitsTables, AreReadOrRefusedWithTheLine) {
    const TableCase& c = GetParam();
    const auto table = parseUnits("units.csv", c.text);
    if (c.error == nullptr) {
        EXPECT_TRUE(std::holds_alternative<UnitsTable>(table)) << std::get<UnitsError>(table).text;
    } else {
        ASSERT_TRUE(std::holds_alternative<UnitsError>(table));
        const std::string& text = std::get<UnitsError>(table).text;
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
        TableCase{"TextAfterQuote", "name\n\"A\"B\n", "line 2: text after a closing quote"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UnitsTable, KeepsEachRowsValuesAndLine) {
    const auto good = parseUnits("u.csv", "pin,name\n1234,\"VT \"\"x\"\"\"\n\n0000,VT-2\n");
    ASSERT_TRUE(std::holds_alternative<UnitsTable>(good)) << std::get<UnitsError>(good).text;
    const UnitsTable& t = std::get<UnitsTable>(good);
    ASSERT_EQ(t.keys, (std::vector<Key>{Key::Pin, Key::Name}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].values.at("name"), "VT \"x\"");
    EXPECT_EQ(t.rows[0].values.at("pin"), "1234");
    EXPECT_TRUE(t.rows[0].target.has(Key::Name));
    EXPECT_EQ(t.rows[1].line, 4);
    EXPECT_EQ(t.rows[1].values.at("name"), "VT-2");
}

TEST(UnitsTable, FileErrorsNameThePath) {
    TempDir dir;
    const std::string path = (dir.path() / "units.csv").string();
    EXPECT_NE(std::get<UnitsError>(readUnits(path)).text.find("no such units table"),
              std::string::npos);
    std::ofstream(path) << "name\nVT-9\n";
    const auto table = readUnits(path);
    ASSERT_TRUE(std::holds_alternative<UnitsTable>(table));
    EXPECT_EQ(std::get<UnitsTable>(table).rows.at(0).values.at("name"), "VT-9");
    EXPECT_NE(std::get<UnitsError>(readUnits(dir.str())).text.find("not a regular file"),
              std::string::npos);
}

} // namespace
