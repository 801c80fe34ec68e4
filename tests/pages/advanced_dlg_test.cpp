/*
 * Opens the Advanced dialog on a prepared set of wanted settings, works its five check boxes, and
 * compares the settings afterwards. The dialog edits the caller's object by reference, so each
 * test keeps the object alive and reads the outcome from it, not from the dialog. Boxes are found
 * through the control table by id, and buttons by object name. One parameterized test covers the
 * rule shared by all five switches; the separate tests cover cancelling, the slave's greyed box,
 * odd values, layout and keys.
 */
#include "pages/settings/advanced_dlg.h"
#include "res/control_tables.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A master (Auto-Connect offered) whose every switch is off in the dialog's terms.
ModemSettings masterAllOff() {
    ModemSettings s;
    s.atR = 0;
    s.atO = 1;
    s.atE = 0;
    s.atQ = 1;
    s.atX = 0;
    s.atG = 0;
    return s;
}

// Gives null when the table's name matches no child, which only the parameterized test checks; the
// other tests use the result directly.
QCheckBox* box(const QDialog& dialog, int id) {
    return dialog.findChild<QCheckBox*>(controlName(res::kAdvancedControls, id));
}

void press(const QDialog& dialog, const char* id) {
    dialog.findChild<QPushButton*>(id)->click();
}

struct SwitchRow {
    const char* name;
    int id;
    // A pointer to member lets one test body read and write a different setting for each row.
    uint8_t ModemSettings::*field;
    // Must be 0 or 1, because the test takes 1 - checkedValue as the unchecked value.
    uint8_t checkedValue; // what OK stores for a checked box
    QRect place;
};

// GoogleTest finds this by argument lookup and shows the row's name in a failure instead of its
// raw bytes.
void PrintTo(const SwitchRow& row, std::ostream* out) {
    *out << row.name;
}

class AdvancedSwitch : public testing::TestWithParam<SwitchRow> {};

TEST_P(AdvancedSwitch, ShowsItsFieldAndOkStoresTheBox) {
    const SwitchRow& row = GetParam();
    // Both directions are tried, so a box that could only be set or only be cleared would fail one
    // pass.
    for (const bool checkedBefore : {false, true}) {
        SCOPED_TRACE(checkedBefore ? "checked before" : "unchecked before");
        ModemSettings wanted = masterAllOff();
        // For AutoConnect (checkedValue 0) a checked start means atO 0, and the click must lead to
        // atO 1; for Echo the same pass starts at 1 and ends at 0.
        wanted.*row.field = checkedBefore ? row.checkedValue : uint8_t(1 - row.checkedValue);
        const ModemSettings before = wanted;
        ModemSettings expected = wanted;
        expected.*row.field = checkedBefore ? uint8_t(1 - row.checkedValue) : row.checkedValue;

        CAdvancedDlg dialog(nullptr, wanted);
        QCheckBox* checkBox = box(dialog, row.id);
        ASSERT_NE(checkBox, nullptr);
        EXPECT_EQ(checkBox->geometry(), row.place);
        EXPECT_TRUE(checkBox->isEnabled());
        EXPECT_EQ(checkBox->isChecked(), checkedBefore);
        checkBox->click();
        EXPECT_EQ(wanted, before) << "a click alone stores nothing";
        press(dialog, "okButton");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(wanted, expected) << "only its own field changes";
    }
}

// Auto-connect and command responses are "on" at 0: their boxes are inverted.
INSTANTIATE_TEST_SUITE_P(
    Table, AdvancedSwitch,
    testing::Values(
        SwitchRow{
            "AutoConnect", CAdvancedDlg::kAutoConnect, &ModemSettings::atO, 0, {49, 112, 14, 18}},
        SwitchRow{"Echo", CAdvancedDlg::kEcho, &ModemSettings::atE, 1, {190, 112, 14, 18}},
        SwitchRow{"CommandResponse",
                  CAdvancedDlg::kCommandResponse,
                  &ModemSettings::atQ,
                  0,
                  {323, 112, 14, 18}},
        SwitchRow{"Escape", CAdvancedDlg::kEscape, &ModemSettings::atX, 1, {49, 150, 14, 18}},
        SwitchRow{"Sleep", CAdvancedDlg::kSleep, &ModemSettings::atG, 1, {190, 150, 14, 18}}),
    [](const testing::TestParamInfo<SwitchRow>& row) { return std::string(row.param.name); });

TEST(AdvancedDialog, CancelStoresNothing) {
    ModemSettings wanted = masterAllOff();
    CAdvancedDlg dialog(nullptr, wanted);
    // Relies on the five ids being consecutive, with kAutoConnect lowest and kSleep highest.
    for (int id = CAdvancedDlg::kAutoConnect; id <= CAdvancedDlg::kSleep; ++id) {
        box(dialog, id)->click();
    }
    press(dialog, "cancelButton");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(wanted, masterAllOff());
}

TEST(AdvancedDialog, SlaveShowsAutoConnectGreyedAndOkKeepsIt) {
    // Both values are needed: a greyed box that stored a fixed value on OK would still pass with
    // one of them.
    for (const uint8_t atO : {0, 1}) {
        SCOPED_TRACE(atO);
        ModemSettings wanted = masterAllOff();
        wanted.atR = 1;
        wanted.atO = atO;
        CAdvancedDlg dialog(nullptr, wanted);
        EXPECT_FALSE(box(dialog, CAdvancedDlg::kAutoConnect)->isEnabled());
        EXPECT_EQ(box(dialog, CAdvancedDlg::kAutoConnect)->isChecked(), atO == 0);
        press(dialog, "okButton");
        EXPECT_EQ(wanted.atO, atO);
    }
}

TEST(AdvancedDialog, SleepModeOnIsAnyNonZeroValue) {
    ModemSettings wanted = masterAllOff();
    // 60 is neither 0 nor 1, so a box that only compared atG with 1 would stay unchecked here.
    wanted.atG = 60;
    CAdvancedDlg dialog(nullptr, wanted);
    EXPECT_TRUE(box(dialog, CAdvancedDlg::kSleep)->isChecked());
}

TEST(AdvancedDialog, LayoutAndKeys) {
    ModemSettings wanted = masterAllOff();
    CAdvancedDlg dialog(nullptr, wanted);
    EXPECT_EQ(dialog.objectName(), "139");
    EXPECT_EQ(dialog.size(), QSize(530, 290));
    EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(dialog.findChild<QPushButton*>("okButton")->pos(), QPoint(274, 221));
    EXPECT_EQ(dialog.findChild<QPushButton*>("cancelButton")->pos(), QPoint(371, 221));
}

// The dialog's keys are a dialog's: Escape cancels, Enter is OK (from a check box too).
TEST(AdvancedDialog, EscapeCancelsAndEnterIsOk) {
    ModemSettings wanted = masterAllOff();
    for (const auto key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        // The Return pass stores atE 1. Without this reset the Enter pass would start checked, the
        // click would clear the box, and atE would end at 0 instead of 1.
        wanted = masterAllOff();
        CAdvancedDlg dialog(nullptr, wanted);
        // The dialog has to be visible first, or the isVisible() check below would pass even if
        // the key did nothing.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCheckBox* echo = box(dialog, CAdvancedDlg::kEcho);
        echo->click();
        echo->setFocus();
        QTest::keyClick(echo, key);
        EXPECT_FALSE(dialog.isVisible());
        const bool ok = key != Qt::Key_Escape;
        EXPECT_EQ(dialog.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(wanted.atE, ok ? 1 : 0);
    }
}

} // namespace
