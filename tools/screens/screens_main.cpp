// vantorell-screens [folder]: renders what the user sees (the main window on each tab, each
// page on its own and in every state that changes its look, the notice, the About box, the
// Advanced Settings dialog, the AT transcript, the production view, the icon) offscreen to PNG
// files, by default in the build folder's "screens". The states are reached by driving the pages
// against simulated modems. The port lists show two sample ports, COM3 and COM4, linked in a
// temporary ports folder, so the pictures do not depend on the machine.

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/tab_control.h"
#include "app/vantorell_dlg.h"
#include "engine/factory_settings.h"
#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/advanced_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "res/faces.h"
#include "tools/screens/screens_shots.h"
#include "tools/screens/screens_states.h"
#include "ui/dialogs.h"
#include "ui/message_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

bool makeSamplePorts(const QTemporaryDir& runtime) {
    const QString ports = runtime.filePath(QStringLiteral("vantorell/ports"));
    if (!QDir().mkpath(ports)) {
        return false;
    }
    for (const char* name : {"COM3", "COM4"}) {
        QFile::link(QStringLiteral("/dev/null"), QDir(ports).filePath(QString::fromLatin1(name)));
    }
    return qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

template <class Page>
void savePage(Shots& shots, const QString& name) {
    Page page;
    if constexpr (requires { page.refreshPortLists(); }) {
        page.refreshPortLists();
    } else {
        page.refreshPortList();
    }
    shots.save(page, name);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir runtime;
    if (!runtime.isValid() || !makeSamplePorts(runtime)) {
        std::fprintf(stderr, "cannot make a temporary ports folder\n");
        return 1;
    }
    QApplication app(argc, argv);
    // The pages remember the ports they open; the pictures must not depend on what the user's
    // own settings remember, nor change them.
    QCoreApplication::setOrganizationName(QStringLiteral("Vantorell"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       runtime.filePath(QStringLiteral("config")));
    res::installFaces();
    // Boxes the sequences raise are recorded, not shown: nothing waits for a click.
    dialogs::setCapture(true);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VANTORELL_SCREENS_DIR);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Shots shots(folder);

    {
        CVantorellDlg mainWindow;
        const char* tabs[] = {"main-settings", "main-pairing", "main-connection"};
        for (int tab = 0; tab < 3; ++tab) {
            mainWindow.tabControl()->setCurrentSelection(tab);
            shots.save(mainWindow, QString::fromLatin1(tabs[tab]));
        }
    }
    savePage<CDeviceSetDlg>(shots, QStringLiteral("page-settings"));
    savePage<CDeviceParingDlg>(shots, QStringLiteral("page-pairing"));
    savePage<CDeviceConnectDlg>(shots, QStringLiteral("page-connection"));
    saveSettingsStates(shots);
    saveConnectionStates(shots);
    savePairingStates(shots);
    saveAdapterBackState(shots);
    saveTranscript(shots);
#ifdef VANTORELL_PRODUCTION_VIEW
    saveProduction(shots);
#endif
    {
        CMessageDlg notice(nullptr);
        shots.save(notice, QStringLiteral("notice"));
    }
    {
        CAboutDlg about;
        shots.save(about, QStringLiteral("about"));
    }
    {
        ModemSettings wanted;
        applyFactorySettings(wanted);
        CAdvancedDlg advanced(nullptr, wanted);
        shots.save(advanced, QStringLiteral("advanced"));
    }
    shots.save(appIconPixmap(256), QStringLiteral("icon"));
    return shots.failures() == 0 ? 0 : 1;
}
