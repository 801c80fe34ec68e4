/*
 * Picks the path of a manual by testing two candidates in order, both derived from the program's
 * folder.
 */
#include "app/manuals.h"

#include "platform/shell.h"

#include <QDir>
#include <QFileInfo>

namespace manuals {

QString locate(const QString& programFolder, const QString& file) {
    const QDir folder(programFolder);
    const QString beside = folder.filePath(file);
    // cleanPath folds the "..", so bin/../share becomes share. isFile() below passes over a folder
    // of that name.
    const QString installed =
        QDir::cleanPath(folder.filePath(QStringLiteral(VANTORELL_DATA_FROM_BIN "/") + file));
    for (const QString& candidate : {beside, installed}) {
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return beside;
}

QString locate(const QString& file) {
    return locate(shell::programFolder(), file);
}

} // namespace manuals
