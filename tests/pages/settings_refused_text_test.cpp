// Texts the settings page must not send to the modem, typed or loaded from a file: each is
// refused with a message that names its field, and nothing is sent or changed.

#include "settings_page_fixture.h"
#include "support/temp_dir.h"

#include <QLineEdit>
#include <fstream>

namespace {

using Strings = std::vector<std::string>;

// These texts are compared whole. Typed input must give exactly this message; a file load puts its
// own first line in front of it.
constexpr const char* kNameComma =
    "The Device Name must not contain a comma: the modem could not report it back.";
constexpr const char* kPinComma =
    "The Pin Code must not contain a comma: the modem could not report it back.";
constexpr const char* kNameControl =
    "The Device Name must not contain line breaks or other control characters.";
constexpr const char* kPinControl =
    "The Pin Code must not contain line breaks or other control characters.";
constexpr const char* kBondControl =
    "The Bonded Address must not contain line breaks or other control characters.";

// One bad text with both of its ways in, the edit control and the file key, so the two tests below
// share the same rows.
struct Refused {
    std::string name;
    const char* edit;    // the control typed into
    const char* fileKey; // the same field in a settings file
    // A pointer to member lets one test body compare whichever field the row is about.
    std::wstring ModemSettings::*field;
    std::string text;
    std::string message;
    // GoogleTest finds this by argument lookup and prints the row's name in place of its raw
    // bytes, some of which are control characters.
    friend void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }
};

class RefusedText : public SettingsPageTest, public testing::WithParamInterface<Refused> {
protected:
    // Saving needs a connected page with its values read. The writes and messages from getting
    // there are then cleared, so each test sees only what it caused.
    void SetUp() override {
        openAndReadBack();
        port->clearWrites();
        messages();
    }
};

TEST_P(RefusedText, TypedIsNotSaved) {
    const Refused& row = GetParam();
    // A copy taken before the edit, so the later comparison shows whether the refused save altered
    // the wanted values.
    const ModemSettings before = page->wanted();
    control<QLineEdit>(row.edit)->setText(QString::fromStdString(row.text));
    page->saveSetting();
    EXPECT_EQ(messages(), Strings{row.message});
    // Two seconds of virtual time, so a command sent late, after a pause, would be caught too.
    run(200);
    EXPECT_TRUE(port->writes().empty());
    EXPECT_EQ(page->wanted(), before);
    EXPECT_FALSE(page->busy());
    EXPECT_FALSE(page->noticeShown());
    EXPECT_TRUE(control<QLineEdit>("nameEdit")->isEnabled()) << "still connected, to correct it";
}

TEST_P(RefusedText, LoadedFromAFileIsNotTaken) {
    const Refused& row = GetParam();
    TempDir dir;
    const auto file = dir.path() / "modem.vtl";
    // The PARITY line after the bad field is valid. It must not be taken either: one refused field
    // rejects the whole file.
    std::ofstream(file, std::ios::binary)
        << "[INFORMATION]\r\n"
        << row.fileKey << "=" << row.text << "\r\n[PORT]\r\nPARITY=2\r\n";
    const ModemSettings before = page->wanted();
    page->readSettingsFile(file.wstring());
    EXPECT_EQ(messages(), Strings{"The settings file was not loaded.\n" + row.message});
    EXPECT_EQ(page->wanted(), before);
    // The edit control must still show the old value, not the refused text.
    EXPECT_EQ(control<QLineEdit>(row.edit)->text().toStdWString(), before.*row.field);
}

// Six rows through two tests give twelve cases. The lambda turns each row's name into the test's
// suffix, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedText,
    testing::Values(Refused{"CommaInName", "nameEdit", "DEVICE NAME", &ModemSettings::name,
                            "Kit,chen", kNameComma},
                    Refused{"CommaInPin", "pinEdit", "DEVICE PIN CODE", &ModemSettings::pinCode,
                            "12,4", kPinComma},
                    Refused{"LoneCommaInName", "nameEdit", "DEVICE NAME", &ModemSettings::name, ",",
                            kNameComma},
                    Refused{"TabInName", "nameEdit", "DEVICE NAME", &ModemSettings::name,
                            "Kit\tchen", kNameControl},
                    Refused{"EscapeInPin", "pinEdit", "DEVICE PIN CODE", &ModemSettings::pinCode,
                            "12\x1b", kPinControl},
                    Refused{"ControlInBond", "bondEdit", "DEVICE REMOTE BOND ADDRESS",
                            &ModemSettings::bondAddress, "0012-6F\x01", kBondControl}),
    [](const auto& row) { return row.param.name; });

// A pasted line break would send the rest of the line as a command of its own.
TEST_F(SettingsPageTest, APastedLineBreakIsNotSent) {
    // Uses the plain fixture, which has no SetUp of its own, so the preparation is repeated here.
    openAndReadBack();
    port->clearWrites();
    messages();
    // A carriage return ends a command, so sending this unchecked would give ATN=Garden and then
    // ATR0, a change of role nobody asked for.
    control<QLineEdit>("nameEdit")->setText("Garden\rATR0");
    page->saveSetting();
    EXPECT_EQ(messages(), Strings{kNameControl});
    run(200);
    EXPECT_TRUE(port->writes().empty());
}

} // namespace
