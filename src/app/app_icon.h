#pragma once
// The application icon, drawn by the program itself: a blue tile with a white "V" sending
// radio waves.

#include <QIcon>
#include <QPixmap>

QPixmap appIconPixmap(int size);

// Small: 16 to 64 pixels, for title bars and panels. All: also 128 and 256, for task switchers;
// these are nine tenths of the pixels and no part of a window's first frame.
enum class IconSizes { Small, All };
// Every size a window manager or taskbar asks for.
QIcon appIcon(IconSizes sizes = IconSizes::All);
