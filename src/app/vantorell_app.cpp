#include "app/vantorell_app.h"

#include "app/app_icon.h"
#include "app/vantorell_dlg.h"
#include "res/faces.h"

#include <QTimer>
#include <memory>

CVantorellApp::CVantorellApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Where QSettings keeps what the pages remember (~/.config/Vantorell/Vantorell.conf).
    setOrganizationName(QStringLiteral("Vantorell"));
    setApplicationName(QStringLiteral("Vantorell"));
    setApplicationVersion(QStringLiteral(VANTORELL_VERSION));
    // Lets the desktop match the window to its entry and icon (Wayland's app id).
    setDesktopFileName(QStringLiteral(VANTORELL_APP_ID));
    // The main window gives every size once its first frame is out (CVantorellDlg::event).
    setWindowIcon(appIcon(IconSizes::Small));
    res::installFaces();
}

bool CVantorellApp::initInstance() {
    // The menu bar reads its built-in extension icon through the image reader, which loads every
    // image format plugin on the machine; the program draws its own pictures and needs none of
    // them. Plugins are out of reach while the window is built (its style already chosen) and
    // back once the event loop runs, for the file dialogs.
    style();
    const QStringList pluginFolders = libraryPaths();
    setLibraryPaths({});
    QTimer::singleShot(0, this, [pluginFolders] { setLibraryPaths(pluginFolders); });
    auto mainWindow = std::make_unique<CVantorellDlg>();
    mainWindow->exec();
    mainWindow.reset();
    return false;
}
