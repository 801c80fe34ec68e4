#pragma once
// The application icon, drawn by the program itself: a blue tile with a white "V" sending
// radio waves.

#include <QIcon>
#include <QPixmap>

QPixmap appIconPixmap(int size);
// Every size a window manager or taskbar asks for.
QIcon appIcon();
