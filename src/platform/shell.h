#pragma once
// Opening a document with the desktop's default viewer. The opener ("xdg-open") is started
// directly with the document's path as its only argument, never through a shell, so blanks,
// quotes or '$' in the path are just part of the name. The program does not wait for it. On
// Windows the system's shell service (ShellExecute) opens it with the program the user chose for
// its type.

#include <QString>

namespace shell {

// The folder of the program's executable, whatever the working directory.
QString programFolder();

// Starts the opener on `path`. False when it could not be started; the reason goes to stderr
// and nothing is shown to the user. A missing document is reported on stderr too, and left to
// the opener, which tells the user in its own way.
bool openDocument(const QString& path);

// Test side: another opener program (an empty name restores the default).
void setOpener(const QString& program);

} // namespace shell
