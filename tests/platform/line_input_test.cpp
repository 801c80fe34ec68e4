// Typed input cut into lines as it arrives: whole lines only while more may come, what is left
// at the end of input, line ends of either system.

#include "platform/line_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Cut {
    const char* name;
    const char* read;
    bool ended;
    std::vector<std::string> lines;
    const char* left;
};

std::vector<std::string> allLines(std::string& pending, bool ended) {
    std::vector<std::string> lines;
    for (std::string line; takeLine(pending, ended, line);) {
        lines.push_back(line);
    }
    return lines;
}

class LineCuts : public testing::TestWithParam<Cut> {};

TEST_P(LineCuts, TakeWholeLinesAndTheRestAtTheEnd) {
    const Cut& c = GetParam();
    std::string pending = c.read;
    EXPECT_EQ(allLines(pending, c.ended), c.lines);
    EXPECT_EQ(pending, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Input, LineCuts,
    testing::Values(
        Cut{"PartWaitsForItsEnd", "AT\nATB", false, {"AT"}, "ATB"},
        Cut{"PartIsALineAtTheEnd", "AT\nATB", true, {"AT", "ATB"}, ""},
        Cut{"CrLfAndEmptyLines", "AT\r\n\n\r\nATI1\n", false, {"AT", "", "", "ATI1"}, ""},
        Cut{"NothingAtTheEnd", "", true, {}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
