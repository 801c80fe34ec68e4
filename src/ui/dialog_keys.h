#pragma once
// The main window and the pages never react to Enter or Escape: no default button fires and
// Escape closes nothing, whichever of their controls has the focus. Windows of their own
// (message boxes, the About box, drop-down lists, menus) keep both keys.

class QWidget;

// Marks a top-level dialog or a page; applies to it and to every control on it, also to
// controls created later.
void swallowEnterAndEscape(QWidget* dialog);
