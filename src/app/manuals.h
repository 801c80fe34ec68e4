#pragma once
// Where the Help menu finds its two manuals: beside the program first (a build folder, or a copy
// unpacked anywhere), then in the installed data folder relative to it (bin/../share/vantorell),
// so an installed program finds them wherever its prefix is. No absolute path is built in.

#include <QString>

namespace manuals {

inline const QString kUserManual = QStringLiteral("Vantorell_manual.pdf");
inline const QString kConfigurationGuide = QStringLiteral("VANTORELL CONFIGURATION GUIDE.pdf");

// The first of the places above that holds `file`; when none does, the path beside the program,
// so the opener's complaint names the place the documentation describes.
QString locate(const QString& programFolder, const QString& file);

// The same, from the running program's own folder.
QString locate(const QString& file);

} // namespace manuals
