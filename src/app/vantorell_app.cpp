#include "app/vantorell_app.h"

#include "app/app_icon.h"
#include "app/vantorell_dlg.h"
#include "res/faces.h"

#include <memory>

CVantorellApp::CVantorellApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vantorell"));
    setApplicationVersion(QStringLiteral(VANTORELL_VERSION));
    // Lets the desktop match the window to its entry and icon (Wayland's app id).
    setDesktopFileName(QStringLiteral(VANTORELL_APP_ID));
    setWindowIcon(appIcon());
    res::installFaces();
}

bool CVantorellApp::initInstance() {
    auto mainWindow = std::make_unique<CVantorellDlg>();
    mainWindow->exec();
    mainWindow.reset();
    return false;
}
