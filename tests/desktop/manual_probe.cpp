// Prints the path each Help manual command would hand to the opener, one per line.

#include "app/manuals.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const QString& file : {manuals::kUserManual, manuals::kConfigurationGuide}) {
        std::printf("%s\n", qPrintable(manuals::locate(file)));
    }
    return 0;
}
