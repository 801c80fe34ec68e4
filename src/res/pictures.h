#pragma once
// Every picture of the program (page backgrounds, the frames behind the command log and the
// device list, the button faces) by its resource number. Each is drawn by our own code the first
// time it is asked for and kept until the application ends, so a picture is drawn at most once
// and a page that is never shown costs nothing. The large ones (backgrounds, frames) can also
// be painted straight onto a control, where they need no memory of their own.

#include <QPixmap>
#include <QSize>

class QPainter;
class QRect;

namespace res {

inline constexpr int kSettingsBackground = 215;
inline constexpr int kPairingBackground = 214;
inline constexpr int kConnectionBackground = 213;
inline constexpr int kAdvancedBackground = 221;
inline constexpr int kLogFrame = 201;
inline constexpr int kListFrame = 202;

// The size a picture is drawn at, known without drawing it; empty for an unknown number.
QSize pictureSize(int picture);

// The picture; a null pixmap for an unknown number. Only on the user-interface thread.
QPixmap picture(int picture);

// Paints the part of a picture inside `area` (picture coordinates) with its top-left at the
// painter's origin; the same pixels as picture() there.
void paintPicture(QPainter& p, int picture, const QRect& area);

// Drawing, for the cache and the tests.
QPixmap drawBackground(int picture);
QPixmap drawFrame(QSize size);
struct PageArt;
void paintBackground(QPainter& p, const PageArt& art, const QRect& area);
void paintFrame(QPainter& p, QSize size, const QRect& area);

} // namespace res
