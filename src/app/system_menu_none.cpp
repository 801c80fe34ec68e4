/*
 * Adds nothing to the window's menu and drops the callback uncalled.
 */
#include "app/system_menu.h"

namespace system_menu {

void addAbout(QWidget*, std::function<void()>) {}

} // namespace system_menu
