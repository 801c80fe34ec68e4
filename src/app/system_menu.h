#pragma once
// The About item at the end of the main window's system menu (the menu of its title-bar icon):
// a separator, then "&About Vantorell..." with command 16. Choosing it calls `about`, once the
// message that chose it has been answered. Only Windows lets a program extend that menu;
// elsewhere the window manager owns it and nothing is added.

#include <QWidget>
#include <functional>

namespace system_menu {

// The command id; the system keeps the low four bits of a system command for itself.
constexpr unsigned kAboutCommand = 16;

// Lasts as long as `window`; the item is added whenever the window gets a native handle.
void addAbout(QWidget* window, std::function<void()> about);

} // namespace system_menu
