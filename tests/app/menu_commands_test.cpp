// The File and Help menu commands of the main window: settings files handed to the settings
// page (on a simulated modem, in virtual ticks) and the manuals opened from the program's folder.

#include "app/tab_control.h"
#include "app/vantorell_dlg.h"
#include "pages/common/port_settings_group.h"
#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "pages/settings/settings_file.h"
#include "platform/shell.h"
#include "protocol/messages.h"
#include "sim/sim_port.h"
#include "tests/support/finish_probes.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/sim_probe.h"
#include "tests/support/temp_dir.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MenuTest : public testing::Test {
protected:
    MenuTest() {
        dialogs::setCapture(true);
        runtime_.link("COM203", "/dev/null");
        CVantorellDlg::PageMakers makers;
        makers.settings = [this](QWidget* tabControl) {
            auto ownPort = std::make_unique<sim::SimPort>(modem);
            port = ownPort.get();
            return std::make_unique<CDeviceSetDlg>(tabControl, std::move(ownPort),
                                                   std::make_unique<SimProbe>(modem));
        };
        window = std::make_unique<CVantorellDlg>(std::move(makers));
        page = window->settingsPage();
        page->stopSequenceTimer();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~MenuTest() override {
        window.reset();
        dialogs::setCapture(false);
    }

    void command(int id, const fs::path& answer) {
        dialogs::setNextFileName(QString::fromStdString(answer.string()));
        window->menuCommand(id)->trigger();
    }
    void selectTab(int tab) { window->tabControl()->setCurrentSelection(tab); }

    bool runToIdle() {
        for (int i = 0; i < 5000; ++i) {
            if (page->step() == StepId::Idle) {
                return true;
            }
            page->tick();
            port->tick();
        }
        return false;
    }
    void togglePort() {
        page->portGroup().openButton()->click();
        finishProbes(page);
    }
    void connect() {
        togglePort();
        ASSERT_TRUE(page->portOpened());
        ASSERT_TRUE(runToIdle());
        ASSERT_TRUE(page->readBackDone());
        port->clearWrites();
    }
    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& message : dialogs::takeMessages()) {
            out.push_back(message.text.toStdString());
        }
        return out;
    }
    QString nameShown() const { return page->findChild<QLineEdit*>("nameEdit")->text(); }

    ScopedRuntimeDir runtime_;
    TempDir dir;
    sim::SimModem modem;
    sim::SimPort* port = nullptr;
    std::unique_ptr<CVantorellDlg> window;
    CDeviceSetDlg* page = nullptr;
};

TEST_F(MenuTest, FileDialogsAskForVtlFiles) {
    command(CVantorellDlg::kSaveSettingsFile, dir.path() / "a.vtl");
    command(CVantorellDlg::kLoadSettingsFile, dir.path() / "a.vtl");
    const auto requests = dialogs::takeFileRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.filter, "Vantorell Configuration (*.vtl);;All Files (*)");
        // The second filter shows every file, those without a dot in their name too.
        const QString all = request.filter.section(";;", 1);
        const QStringList patterns = all.section('(', 1).chopped(1).split(' ', Qt::SkipEmptyParts);
        for (const char* name : {"modem.vtl", "modem", "notes.txt"}) {
            EXPECT_TRUE(QDir::match(patterns, name)) << name;
        }
    }
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].defaultSuffix, "vtl");
    EXPECT_FALSE(requests[1].save);
    EXPECT_EQ(requests[1].initialName, ".vtl");
}

TEST_F(MenuTest, CancelledDialogDoesNothing) {
    const fs::path earlier = dir.path() / "choice.vtl";
    command(CVantorellDlg::kSaveSettingsFile, earlier);
    page->wanted().name = L"Kept";
    for (int id : {CVantorellDlg::kSaveSettingsFile, CVantorellDlg::kLoadSettingsFile}) {
        command(id, "");
    }
    EXPECT_EQ(window->settingsFilePath(), earlier.wstring());
    EXPECT_EQ(page->wanted().name, L"Kept");
    EXPECT_TRUE(messages().empty());
}

struct WrongTabRow {
    const char* name;
    int command;
    int tab;
};

void PrintTo(const WrongTabRow& row, std::ostream* out) {
    *out << row.name;
}

class WrongTab : public MenuTest, public testing::WithParamInterface<WrongTabRow> {};

// The path is taken all the same; the page and the file stay as they were.
TEST_P(WrongTab, AsksForTheSettingsPageAndTouchesNothing) {
    const fs::path file = dir.path() / "other.vtl";
    const std::string text = "[INFORMATION]\r\nDEVICE NAME=FromFile\r\n";
    std::ofstream(file, std::ios::binary) << text;
    page->wanted().name = L"OnThePage";
    const ModemSettings before = page->wanted();
    selectTab(GetParam().tab);
    command(GetParam().command, file);
    EXPECT_EQ(messages(), Strings{msg::kUseSettingsPage});
    EXPECT_EQ(window->settingsFilePath(), file.wstring());
    EXPECT_EQ(page->wanted(), before);
    EXPECT_EQ(contents(file), text);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WrongTab,
    testing::Values(
        WrongTabRow{"SaveOnPairing", CVantorellDlg::kSaveSettingsFile, CVantorellDlg::kPairingTab},
        WrongTabRow{"SaveOnConnection", CVantorellDlg::kSaveSettingsFile,
                    CVantorellDlg::kConnectionTab},
        WrongTabRow{"LoadOnPairing", CVantorellDlg::kLoadSettingsFile, CVantorellDlg::kPairingTab},
        WrongTabRow{"LoadOnConnection", CVantorellDlg::kLoadSettingsFile,
                    CVantorellDlg::kConnectionTab}),
    [](const testing::TestParamInfo<WrongTabRow>& row) { return std::string(row.param.name); });

// Save one modem's settings, then write them to another modem: connect, load, Save Setting.
TEST_F(MenuTest, FileCarriesOneModemsSettingsToAnother) {
    sim::ModemState first;
    first.address = "0012-6F-000001";
    first.name = "Garage";
    first.pinCode = "1234";
    first.bondAddress = "0012-6F-A1B2C3";
    first.atE = 0;
    first.atG = 60;
    first.atH = 0;
    first.atO = 1;
    first.atR = 0;
    first.atX = 1;
    modem.state() = first;
    connect();
    const fs::path file = dir.path() / "garage.vtl";
    command(CVantorellDlg::kSaveSettingsFile, file);
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(contents(file).find("DEVICE NAME=Garage\r\n"), std::string::npos);

    togglePort();
    sim::ModemState second;
    second.address = "0012-6F-000002";
    modem.state() = second;
    connect();
    EXPECT_EQ(nameShown(), "VANTORELL");

    command(CVantorellDlg::kLoadSettingsFile, file);
    EXPECT_EQ(nameShown(), "Garage");
    EXPECT_TRUE(port->writes().empty());
    page->saveSetting();
    ASSERT_TRUE(runToIdle());
    EXPECT_EQ(messages(), Strings{});

    sim::ModemState expected = first;
    expected.address = second.address; // never written
    EXPECT_EQ(modem.state(), expected);
    EXPECT_EQ(nameShown(), "Garage") << "read back from the modem";
}

// Manuals -------------------------------------------------------------------------------------

// An opener that writes the arguments it was given, one per line in brackets, next to itself.
class OpenerTest : public testing::Test {
protected:
    OpenerTest() {
        dialogs::setCapture(true);
        opener = dir.path() / "opener";
        std::ofstream(opener)
            << "#!/bin/sh\n"
               "out=\"$(dirname \"$0\")/argv\"\n"
               "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.tmp\"\n"
               "mv \"$out.tmp\" \"$out\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        shell::setOpener(QString::fromStdString(opener.string()));
    }
    ~OpenerTest() override {
        shell::setOpener({});
        dialogs::setCapture(false);
    }

    // What the opener was started with; empty when it did not run within a few seconds.
    std::string argv() const {
        const fs::path out = dir.path() / "argv";
        QElapsedTimer clock;
        clock.start();
        while (!fs::exists(out) && clock.elapsed() < 5000) {
            QTest::qWait(10);
        }
        return contents(out);
    }

    TempDir dir;
    fs::path opener;
};

TEST_F(OpenerTest, PathWithBlanksAndShellCharactersIsOneArgument) {
    const fs::path folder = dir.path() / "my docs; $(touch pwned) 'x'";
    fs::create_directory(folder);
    const fs::path document = folder / "User Manual.pdf";
    std::ofstream(document) << "%PDF-";
    EXPECT_TRUE(shell::openDocument(QString::fromStdString(document.string())));
    EXPECT_EQ(argv(), "[" + document.string() + "]\n");
    EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenerTest, OpenerThatCannotStartIsReportedOnStderrOnly) {
    shell::setOpener(QString::fromStdString((dir.path() / "no such opener").string()));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell::openDocument(QStringLiteral("/nowhere/manual.pdf")));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nowhere/manual.pdf"), std::string::npos) << err;
    EXPECT_NE(err.find("no such opener"), std::string::npos) << err;
    EXPECT_TRUE(dialogs::takeMessages().empty());
}

struct ManualRow {
    const char* name;
    int command;
    const char* file;
};

void PrintTo(const ManualRow& row, std::ostream* out) {
    *out << row.name;
}

class Manual : public OpenerTest, public testing::WithParamInterface<ManualRow> {
protected:
    ScopedRuntimeDir runtime_;
};

// Looked for beside the executable, whatever the working directory.
TEST_P(Manual, OpensTheDocumentBesideTheProgram) {
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    CVantorellDlg window;
    window.menuCommand(GetParam().command)->trigger();
    fs::current_path(before);
    const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath(GetParam().file);
    EXPECT_EQ(argv(), "[" + expected.toStdString() + "]\n");
    EXPECT_TRUE(dialogs::takeMessages().empty());
}

TEST_P(Manual, IsTypesetBesideTheProgramAtBuildTime) {
    const std::string pdf = contents(fs::path(VT_PROGRAM_DIR) / GetParam().file);
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    EXPECT_GT(pdf.size(), 4000u);
}

INSTANTIATE_TEST_SUITE_P(
    Help, Manual,
    testing::Values(ManualRow{"UserManual", CVantorellDlg::kUserManual, "Vantorell_manual.pdf"},
                    ManualRow{"ConfigurationGuide", CVantorellDlg::kConfigurationGuide,
                              "VANTORELL CONFIGURATION GUIDE.pdf"}),
    [](const testing::TestParamInfo<ManualRow>& row) { return std::string(row.param.name); });

} // namespace
