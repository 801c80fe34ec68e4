// The udev rule for one adapter, from what the device database says of it.

#include "station/udev_rule.h"

#include <gtest/gtest.h>

namespace {

struct RuleRow {
    const char* name;
    DeviceProperties properties;
    const char* rule; // the rule's last line; empty: no rule
};

const RuleRow kRows[] = {
    {"WithSerial",
     {{"ID_VENDOR_ID", "0403"}, {"ID_MODEL_ID", "6001"}, {"ID_SERIAL_SHORT", "A50285BI"}},
     "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
     "ATTRS{serial}==\"A50285BI\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", "
     "MODE=\"0660\", SYMLINK+=\"vantorell-A50285BI\""},
    {"WithoutSerialNoLink",
     {{"ID_VENDOR_ID", "10c4"}, {"ID_MODEL_ID", "ea60"}},
     "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
     "ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", MODE=\"0660\""},
    // A serial number is the device's own word: nothing in it may end the quoted value.
    {"SerialCannotBreakOut",
     {{"ID_VENDOR_ID", "0403"}, {"ID_MODEL_ID", "6001"}, {"ID_SERIAL_SHORT", "A\", RUN+=\"/x*"}},
     "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
     "ATTRS{serial}==\"A???RUN????x?\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", "
     "MODE=\"0660\", SYMLINK+=\"vantorell-A___RUN____x_\""},
    // ... nor start a line of its own in the comment that names the adapter.
    {"SerialCannotStartALine",
     {{"ID_VENDOR_ID", "0403"}, {"ID_MODEL_ID", "6001"}, {"ID_SERIAL_SHORT", "A\nRUN+=\"/x\""}},
     "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
     "ATTRS{serial}==\"A?RUN????x?\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", "
     "MODE=\"0660\", SYMLINK+=\"vantorell-A_RUN____x_\""},
    {"NotUsb", {{"DEVNAME", "/dev/ttyS0"}}, ""},
};

// Without this overload GoogleTest would print a failing row as raw bytes.
void PrintTo(const RuleRow& row, std::ostream* os) {
    *os << row.name;
}

class UdevRuleFor : public testing::TestWithParam<RuleRow> {};

TEST_P(UdevRuleFor, MatchesOnlyThisAdapter) {
    const PortIdentity id = identityFromProperties(GetParam().properties);
    const UdevRule rule = udevRuleFor(id);
    // A device without USB ids gets a reason in place of a rule. Exactly one of `text` and `why`
    // is filled, and the ModemManager line is absent too.
    if (*GetParam().rule == '\0') {
        EXPECT_TRUE(rule.text.empty());
        EXPECT_FALSE(rule.why.empty());
        EXPECT_FALSE(modemManagerIgnoreLine(id));
        return;
    }
    EXPECT_TRUE(rule.why.empty());
    const std::string text = rule.text;
    ASSERT_FALSE(text.empty());
    // The search starts just before the closing newline, so it finds the one ahead of the last
    // line. In "#a\nR\n", 5 bytes long, it starts at 3 and finds 2, and the last line is "R\n".
    const size_t last = text.rfind('\n', text.size() - 2);
    EXPECT_EQ(text.substr(last + 1), std::string(GetParam().rule) + "\n") << text;
    // Steps from one line start to the next and stops before the rule. A serial number that broke
    // out of its comment would show up here as a line without "#".
    for (size_t at = 0; at < last; at = text.find('\n', at) + 1) {
        EXPECT_EQ(text[at], '#') << "everything but the rule is a comment: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, UdevRuleFor, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The line holds the two id matches and the ignore flag alone, with no subsystem, group or mode as
// in the full rule.
TEST(UdevRule, ModemManagerIgnoreLineNamesVendorAndProduct) {
    const PortIdentity id =
        identityFromProperties({{"ID_VENDOR_ID", "0403"}, {"ID_MODEL_ID", "6001"}});
    EXPECT_EQ(modemManagerIgnoreLine(id), "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
                                          "ENV{ID_MM_DEVICE_IGNORE}=\"1\"");
}

} // namespace
