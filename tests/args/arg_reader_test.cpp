// The shape vantorell-cli and vantorell-sim read their options in: what a word gives, and the
// words a mistake is told in.

#include "args/arg_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A command line of four options, read as the programs read theirs: what each word gave, or
// the mistake.
std::string readAll(const std::vector<std::string>& words) {
    args::Reader r(words);
    std::string got;
    try {
        while (!r.done()) {
            const std::string word = r.word();
            // The whole word is judged before option() sees it, so a lone "-" counts as an
            // argument, while "-f=1" goes on to be refused as an option.
            if (!word.starts_with("-") || word == "-") {
                got += "arg " + word + "; ";
                continue;
            }
            // For "--text=a=b" this gives "--text" and leaves "a=b" for value(), as only the first
            // "=" splits. A single-dash word is not split: "-f=1" comes back whole and is named
            // whole in the error.
            const std::string option = r.option(word);
            if (option == "--flag") {
                got += "flag; ";
            } else if (option == "--text") {
                got += "text " + r.value(option) + "; ";
            } else if (option == "--count") {
                // Both bounds are allowed: 1 and 5 pass, 6 throws.
                got += "count " + std::to_string(r.number(option, 1, 5)) + "; ";
            } else if (option == "--wait") {
                // std::to_string writes six decimals, so "1e2" is expected as "wait 100.000000; ".
                got += "wait " +
                       std::to_string(r.decimal(option, 0.05, 600, "a number of seconds")) + "; ";
            } else {
                throw args::unknownOption(option);
            }
            // Has to follow the branches, since only they take a value: one still attached here is
            // the mistake. So "--flag=1" adds "flag; " first and its error after.
            r.finish(option);
        }
    } catch (const args::Error& e) {
        // Appended, not assigned, so a row also proves what was read before the mistake: "--flag
        // --text" gives "flag; error: --text needs a value".
        got += "error: " + e.text;
    }
    return got;
}

struct Line {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> words;
    // Compared with the whole result, including the "; " after each item read.
    const char* got;
};

// GoogleTest finds this overload by the argument's type and shows the row's name in place of its
// raw bytes.
void PrintTo(const Line& row, std::ostream* out) {
    *out << row.name;
}

class CommandLine : public testing::TestWithParam<Line> {};

TEST_P(CommandLine, GivesEachOptionItsValueOrNamesTheMistake) {
    EXPECT_EQ(readAll(GetParam().words), GetParam().got);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    testing::Values(
        Line{"ValueAfter", {"--text", "a", "b"}, "text a; arg b; "},
        Line{"ValueAttached", {"--text=a=b", "c"}, "text a=b; arg c; "},
        Line{"EmptyAttachedValueTakesNoWord", {"--text=", "c"}, "text ; arg c; "},
        Line{"ValueThatLooksLikeAnOption", {"--text", "--flag"}, "text --flag; "},
        Line{"ValueMissing", {"--flag", "--text"}, "flag; error: --text needs a value"},
        Line{"FlagWithAValue", {"--flag=1"}, "flag; error: --flag takes no value"},
        Line{"FlagWithAnEmptyValue", {"--flag="}, "flag; error: --flag takes no value"},
        Line{"OnlyDoubleDashOptionsTakeAValue",
             {"-f=1"},
             "error: unknown option '-f=1' (see --help)"},
        Line{
            "UnknownWithAValue", {"--colour=red"}, "error: unknown option '--colour' (see --help)"},
        Line{"NumberAtItsBounds", {"--count=1", "--count", "5"}, "count 1; count 5; "},
        Line{"NumberOutOfRange",
             {"--count", "6"},
             "error: --count: '6' is not a number from 1 to 5"},
        Line{"NumberWrittenLoosely",
             {"--count", " 3"},
             "error: --count: ' 3' is not a number from 1 to 5"},
        Line{"NumberWithATail", {"--count=3s"}, "error: --count: '3s' is not a number from 1 to 5"},
        Line{"Decimal", {"--wait", "0.05", "--wait=1e2"}, "wait 0.050000; wait 100.000000; "},
        Line{"DecimalBelow",
             {"--wait", "0.049"},
             "error: --wait: '0.049' is not a number of seconds from 0.05 to 600"},
        Line{"DecimalNotANumber",
             {"--wait", "nan"},
             "error: --wait: 'nan' is not a number of seconds from 0.05 to 600"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
