// The one GoogleTest entry point for tests that need Qt: one QApplication for the whole run.
#include "tests/support/temp_dir.h"

#include <QApplication>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// What the pages remember (the last port each opened) goes to a folder of this run's own and
// is forgotten before every test: no test picks up a port the user or another test opened.
class ForgetRememberedSettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& /*test*/) override { QSettings().clear(); }
};

} // namespace

int main(int argc, char** argv) {
    // Test discovery runs the binary outside CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const TempDir settingsFolder;
    // A file, as on Linux, and not Windows' registry: tests of one program run side by side
    // there, and each must have settings of its own.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settingsFolder.str()));
    QCoreApplication::setOrganizationName(QStringLiteral("Vantorell"));
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetRememberedSettings);
    return RUN_ALL_TESTS();
}
