/*
 * Hands a document to a viewer and reports only whether the start worked. The opener's name is one
 * setting for the whole process, which setOpener changes and openDocument reads; on Windows an
 * empty name sends the path to ShellExecuteW instead of QProcess.
 */
#include "platform/shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace shell {
namespace {

#ifdef Q_OS_WIN
const QString kDefaultOpener; // none: the shell opens it with the program the user chose
#else
const QString kDefaultOpener = QStringLiteral("xdg-open");
#endif

// Returned by reference, so that setOpener can assign through it.
QString& opener() {
    static QString program = kDefaultOpener;
    return program;
}

#ifdef Q_OS_WIN
bool openWithShell(const QString& path) {
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    // The returned HINSTANCE is really a number, so it is cast to an integer of pointer size and
    // compared as one.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) { // the documented line between success and the old error codes
        std::fprintf(stderr, "vantorell: cannot open %s (shell error %lld)\n", qPrintable(path),
                     static_cast<long long>(result));
        return false;
    }
    return true;
}
#endif

} // namespace

// Qt answers from the application object, so a QCoreApplication must exist before this is called.
QString programFolder() {
    return QCoreApplication::applicationDirPath();
}

bool openDocument(const QString& path) {
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "vantorell: %s: no such document\n", qPrintable(path));
    }
#ifdef Q_OS_WIN
    if (opener().isEmpty()) {
        return openWithShell(path);
    }
#endif
    QProcess process;
    process.setProgram(opener());
    process.setArguments({path});
    // True means the opener started, not that it could show the document.
    if (!process.startDetached()) {
        std::fprintf(stderr, "vantorell: cannot start %s for %s: %s\n", qPrintable(opener()),
                     qPrintable(path), qPrintable(process.errorString()));
        return false;
    }
    return true;
}

// On Windows the default is empty, so restoring it brings ShellExecuteW back.
void setOpener(const QString& program) {
    opener() = program.isEmpty() ? kDefaultOpener : program;
}

} // namespace shell
