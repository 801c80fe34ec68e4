// The settings page's file commands and its Advanced Settings dialog, against the simulated
// modem in virtual ticks.

#include "pages/settings/advanced_dlg.h"
#include "pages/settings/settings_file.h"
#include "protocol/messages.h"
#include "res/control_tables.h"
#include "settings_page_fixture.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <fstream>

namespace {

using Strings = std::vector<std::string>;

// Fixture for changes that reach the page from a file or from the dialog. Both alter only the
// page's wanted settings; the modem hears of them when saveAndFinish() runs.
class Tools : public SettingsPageTest {
protected:
    void connect() {
        openAndReadBack();
        port->clearWrites();
        messages();
    }
    void saveAndFinish() {
        page->saveSetting();
        ASSERT_TRUE(runToIdle());
    }
    // Checks or unchecks a box of the Advanced Settings dialog and closes it with OK.
    void setSwitch(int id, bool checked) {
        // The dialog starts from the page's wanted settings and is never run modally here;
        // clicking its OK button is enough to hand the switches back to the page.
        CAdvancedDlg dialog(page.get(), page->wanted());
        auto* box = dialog.findChild<QCheckBox*>(controlName(res::kAdvancedControls, id));
        // A click toggles the box, so clicking one that is already right would set the opposite.
        if (box->isChecked() != checked) {
            box->click();
        }
        dialog.findChild<QPushButton*>("okButton")->click();
    }
    void put(const std::string& text) {
        // Binary mode keeps the \r\n line ends as written. The stream is a temporary, so the file
        // is flushed and closed before the page reads it.
        std::ofstream(file, std::ios::binary) << text;
        path = file.wstring();
    }

    TempDir dir;
    std::wstring path;
    // Built from dir, so it must stay declared after it: members are initialised in declaration
    // order. Nothing exists at this path until a test writes it.
    std::filesystem::path file = dir.path() / "modem.vtl";
};

TEST_F(Tools, SleepModeIsSentAsAtG60AndAtG0) {
    connect();
    setSwitch(CAdvancedDlg::kSleep, true);
    EXPECT_TRUE(port->writes().empty()) << "the dialog does not talk to the modem";
    saveAndFinish();
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATG=60", "ATQ1", "ATI1"}));
    EXPECT_EQ(modem.state().atG, 60);

    port->clearWrites();
    // The first save left the modem at 60, so switching off is a real change and ATG=0 is sent;
    // without a difference the entry would be skipped.
    setSwitch(CAdvancedDlg::kSleep, false);
    saveAndFinish();
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATG=0", "ATQ1", "ATI1"}));
    EXPECT_EQ(modem.state().atG, 0);
}

TEST_F(Tools, AdvancedSettingsButtonRunsTheDialogModally) {
    connect();
    bool seen = false;
    // Queued before the click because the click does not return until the dialog closes: the timer
    // fires inside the dialog's own event loop. If no such dialog is active then, seen stays
    // false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CAdvancedDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        dialog->findChild<QCheckBox*>("echoCheck")->click();
        dialog->findChild<QPushButton*>("okButton")->click();
    });
    control<QPushButton>("advancedButton")->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(page->wanted().atE, 0) << "echo was on";
}

TEST_F(Tools, LoadShowsTheFileButNotThePortOrAddress) {
    connect();
    // Taken before loading, so the later comparison shows that the file's values did not reach
    // these two fields.
    const QString portShown = page->portGroup().portCombo()->currentText();
    const QString addressShown = control<QLineEdit>("addressEdit")->text();
    // The numbers are positions and codes, not plain values: BAUD RATE=3 is a list index, STOP
    // BIT=1 means two stop bits and PARITY=2 is even.
    put("[INFORMATION]\r\nDEVICE NAME=Garage\r\nDEVICE ADDRESS=0012-6F-000001\r\n"
        "DEVICE PIN CODE=1234\r\nDEVICE REMOTE BOND ADDRESS=0012-6F-A1B2C3\r\n"
        "[PORT]\r\nBAUD RATE=3\r\nBAUD RATE CHR=53\r\nSTOP BIT=1\r\nPARITY=2\r\n"
        "[MODEM SETTING]\r\nATC=0\r\nATH=0\r\nATR=0\r\n");
    page->readSettingsFile(path);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(control<QLineEdit>("nameEdit")->text(), "Garage");
    EXPECT_EQ(control<QLineEdit>("pinEdit")->text(), "1234");
    EXPECT_EQ(control<QLineEdit>("bondEdit")->text(), "0012-6F-A1B2C3");
    EXPECT_EQ(page->portGroup().baudCombo()->currentIndex(), 3);
    EXPECT_EQ(page->portGroup().parityCombo()->currentIndex(), 2);
    EXPECT_TRUE(control<QRadioButton>("stopTwoRadio")->isChecked()) << "two stop bits";
    EXPECT_TRUE(control<QRadioButton>("flowDisabledRadio")->isChecked()) << "flow control disabled";
    EXPECT_TRUE(control<QRadioButton>("nonDiscoverableRadio")->isChecked()) << "non discoverable";
    EXPECT_TRUE(control<QRadioButton>("masterRadio")->isChecked()) << "master";
    EXPECT_EQ(page->portGroup().portCombo()->currentText(), portShown);
    EXPECT_EQ(control<QLineEdit>("addressEdit")->text(), addressShown);
    // The file's address does reach the wanted settings, although the field goes on showing the
    // modem's.
    EXPECT_EQ(page->wanted().address, L"0012-6F-000001");
    // 53 is the character code of '5'. Index 3 alone would give '1', the code the save tests see
    // in ATL1, so the two keys are loaded independently of each other.
    EXPECT_EQ(page->wanted().atL, '5') << "baud code loaded as written, apart from the index";
    EXPECT_TRUE(port->writes().empty()) << "loading does not talk to the modem";
}

TEST_F(Tools, SaveWritesTheModemsValuesNotUnsavedTyping) {
    modem.state().address = "0012-6F-3A4B5C";
    connect();
    // This changes only the widget; the file is written from what the modem last reported, so the
    // typed name must not appear in it.
    control<QLineEdit>("nameEdit")->setText("Typed");
    path = file.wstring();
    page->writeSettingsFile(path);
    EXPECT_TRUE(messages().empty());
    ModemSettings loaded;
    // This is the free function, not the page's method, so the file is checked without the page's
    // state.
    readSettingsFile(file.wstring(), loaded);
    EXPECT_EQ(loaded.name, L"VANTORELL");
    EXPECT_EQ(loaded.address, L"0012-6F-3A4B5C");
}

TEST_F(Tools, FileThatCannotBeWrittenOrReadIsReportedAndChangesNothing) {
    connect();
    const ModemSettings before = page->wanted();
    path = (dir.path() / "no such folder" / "modem.vtl").wstring();
    page->writeSettingsFile(path);
    EXPECT_EQ(messages(), Strings{msg::kSettingsFileNotWritten});

    // A folder exists but yields no text, which is an error, unlike an absent file, which loads as
    // defaults.
    path = dir.path().wstring(); // a folder: there, but not a readable file
    page->readSettingsFile(path);
    EXPECT_EQ(messages(), Strings{msg::kSettingsFileNotRead});
    EXPECT_EQ(page->wanted(), before);
    EXPECT_EQ(control<QLineEdit>("nameEdit")->text(), "VANTORELL");
}

TEST_F(Tools, MissingFileLoadsTheKeyDefaults) {
    connect();
    path = (dir.path() / "absent.vtl").wstring();
    // Moved away from the default first, so that the load has something to put back.
    page->wanted().name = L"Other";
    page->readSettingsFile(path);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(page->wanted().name, L"VANTORELL");
    // The factory reset sets role 1, so the default for a missing key is not the factory value.
    EXPECT_EQ(page->wanted().atR, 0) << "a missing role reads as master";
    EXPECT_TRUE(control<QRadioButton>("masterRadio")->isChecked());
}

} // namespace
