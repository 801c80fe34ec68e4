#include "platform/shell.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

namespace shell {
namespace {

const QString kDefaultOpener = QStringLiteral("xdg-open");

QString& opener() {
    static QString program = kDefaultOpener;
    return program;
}

} // namespace

QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

bool openDocument(const QString& path) {
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "vantorell: %s: no such document\n", qPrintable(path));
    }
    QProcess process;
    process.setProgram(opener());
    process.setArguments({path});
    if (!process.startDetached()) {
        std::fprintf(stderr, "vantorell: cannot start %s for %s: %s\n", qPrintable(opener()),
                     qPrintable(path), qPrintable(process.errorString()));
        return false;
    }
    return true;
}

void setOpener(const QString& program) {
    opener() = program.isEmpty() ? kDefaultOpener : program;
}

} // namespace shell
