// What the window shows of itself to Windows: the About item of its system menu, the icon in
// the program's resources, the manuals beside it and how the Help menu hands them to a viewer.
// Run under wine.

#include "app/about_dlg.h"
#include "app/manuals.h"
#include "app/system_menu.h"
#include "app/vantorell_dlg.h"
#include "platform/shell.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <string>

namespace {

HWND handleOf(QWidget& window) {
    return reinterpret_cast<HWND>(window.winId());
}

class SystemMenu : public testing::Test {
protected:
    void SetUp() override {
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    HMENU menu() { return GetSystemMenu(handleOf(window_), FALSE); }

    std::wstring text(int position) {
        wchar_t buffer[64] = {};
        GetMenuStringW(menu(), UINT(position), buffer, 64, MF_BYPOSITION);
        return buffer;
    }

    // Each About box that opens is noted and closed at once, as a user's OK would.
    void closeEachAbout() {
        auto* closer = new QTimer(&window_);
        QObject::connect(closer, &QTimer::timeout, [this] {
            if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                aboutParents_.push_back(about->parentWidget());
                about->reject();
            }
        });
        closer->start(10);
    }

    // Runs the event loop until `count` About boxes have come and gone, or the time is up.
    bool waitForAbouts(size_t count) {
        QElapsedTimer clock;
        clock.start();
        while (aboutParents_.size() < count && clock.elapsed() < 5000) {
            QTest::qWait(10);
        }
        return aboutParents_.size() >= count;
    }

    CVantorellDlg window_;
    std::vector<QWidget*> aboutParents_;
};

TEST_F(SystemMenu, EndsWithASeparatorAndTheAboutItemOnce) {
    // Shown again, the window keeps the one item.
    window_.hide();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    const int count = GetMenuItemCount(menu());
    ASSERT_GE(count, 3);
    EXPECT_EQ(GetMenuItemID(menu(), count - 1), system_menu::kAboutCommand);
    EXPECT_EQ(text(count - 1), L"&About Vantorell...");
    EXPECT_TRUE(GetMenuState(menu(), UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
    for (int i = 0; i < count - 1; ++i) {
        EXPECT_NE(GetMenuItemID(menu(), i), system_menu::kAboutCommand) << i;
    }
}

struct CommandRow {
    const char* name;
    WPARAM command;
    bool opensAbout;
};

void PrintTo(const CommandRow& row, std::ostream* out) {
    *out << row.name;
}

class SystemCommand : public SystemMenu, public testing::WithParamInterface<CommandRow> {};

// The command under test, then the About item itself: when the first opens nothing, the one box
// that appears is the second's, since the window answers its messages in order.
TEST_P(SystemCommand, OpensTheAboutBoxOnlyForItsOwnId) {
    closeEachAbout();
    PostMessageW(handleOf(window_), WM_SYSCOMMAND, GetParam().command, 0);
    PostMessageW(handleOf(window_), WM_SYSCOMMAND, system_menu::kAboutCommand, 0);
    const size_t expected = GetParam().opensAbout ? 2 : 1;
    ASSERT_TRUE(waitForAbouts(expected));
    QCoreApplication::processEvents();
    EXPECT_EQ(aboutParents_, std::vector<QWidget*>(expected, &window_)) << "modal on the window";
    EXPECT_TRUE(window_.isVisible());
    EXPECT_FALSE(window_.isMinimized());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SystemCommand,
    testing::Values(CommandRow{"About", 16, true},
                    // The system's own bits below the id are not part of it.
                    CommandRow{"AboutWithLowBits", 0x1F, true}, CommandRow{"NextId", 0x20, false},
                    CommandRow{"BelowIt", 0x0F, false}, CommandRow{"Restore", SC_RESTORE, false}),
    [](const testing::TestParamInfo<CommandRow>& row) { return std::string(row.param.name); });

// Program resources and files, beside this test as beside the program -------------------------

QString besideTests(const QString& file) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(file);
}

TEST(ProgramResources, IconDecodesAtTheSizesWindowsAsksFor) {
    const std::wstring program = besideTests(QStringLiteral("vantorell.exe")).toStdWString();
    const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    for (int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const auto icon =
            HICON(LoadImageW(module, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP colour{};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    FreeLibrary(module);
}

TEST(ProgramResources, ManualsAreWhereTheHelpMenuLooks) {
    for (const QString& name : {manuals::kUserManual, manuals::kConfigurationGuide}) {
        const QString found = manuals::locate(name);
        EXPECT_EQ(found, besideTests(name));
        QFile pdf(found);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << qPrintable(found);
        EXPECT_TRUE(pdf.read(5) == "%PDF-");
        EXPECT_GT(pdf.size(), 4000);
    }
}

// Manuals opened from the Help menu -------------------------------------------------------------

// The Help menu's viewer is record_opener.exe, which writes what it was given to a file here.
class ManualCommand : public testing::TestWithParam<const char*> {
protected:
    ManualCommand() {
        dialogs::setCapture(true);
        qputenv("VT_RECORD_TO", QByteArray::fromStdString((dir_.path() / "argv").string()));
        shell::setOpener(besideTests(QStringLiteral("record_opener.exe")));
    }
    ~ManualCommand() override {
        shell::setOpener({});
        qunsetenv("VT_RECORD_TO");
        dialogs::setCapture(false);
    }

    // What the viewer was started with; empty when it did not run within a few seconds.
    std::string argv() const {
        const auto out = dir_.path() / "argv";
        QElapsedTimer clock;
        clock.start();
        while (!std::filesystem::exists(out) && clock.elapsed() < 10000) {
            QTest::qWait(20);
        }
        std::ifstream in(out, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempDir dir_;
};

// Blanks in the name stay within the one argument.
TEST_P(ManualCommand, StartsTheViewerOnTheManualBesideTheProgram) {
    const QString file = QString::fromUtf8(GetParam());
    const int command = file == manuals::kUserManual ? CVantorellDlg::kUserManual
                                                     : CVantorellDlg::kConfigurationGuide;
    CVantorellDlg window;
    window.menuCommand(command)->trigger();
    EXPECT_EQ(argv(), "[" + besideTests(file).toStdString() + "]\n");
    EXPECT_TRUE(dialogs::takeMessages().empty());
}

INSTANTIATE_TEST_SUITE_P(Help, ManualCommand,
                         testing::Values("Vantorell_manual.pdf",
                                         "VANTORELL CONFIGURATION GUIDE.pdf"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             return row.index == 0 ? "UserManual" : "ConfigurationGuide";
                         });

// With no viewer of our own, the system's shell opens the document. One it cannot find is
// reported on stderr, and the user sees no box from the program.
TEST(SystemShell, MissingDocumentIsReportedOnStderrOnly) {
    dialogs::setCapture(true);
    TempDir dir;
    const QString missing = QString::fromStdString((dir.path() / "no such manual.pdf").string());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell::openDocument(missing));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no such manual.pdf"), std::string::npos) << err;
    EXPECT_NE(err.find("shell error"), std::string::npos) << err;
    EXPECT_TRUE(dialogs::takeMessages().empty());
    dialogs::setCapture(false);
}

} // namespace
