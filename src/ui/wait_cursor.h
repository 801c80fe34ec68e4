#pragma once
// The wait cursor over a whole page while the page is busy, controls included. Controls
// without a cursor of their own show the page's; those with one (the I-beam of text fields)
// are given the wait cursor too, and get theirs back when the page is no longer busy, even
// when they changed it in between. Windows the page owns (the notice) keep their own cursor.

class QWidget;

void showWaitCursor(QWidget* page, bool busy);
