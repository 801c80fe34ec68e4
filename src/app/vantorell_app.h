#pragma once
// The application: runs the main window until it closes, then the process ends.

#include <QApplication>

class CVantorellApp : public QApplication {
    Q_OBJECT
public:
    CVantorellApp(int& argc, char** argv);

    // Shows the main window modally and takes it down when it closes. Always false: there is
    // nothing more to run.
    bool initInstance();
};
