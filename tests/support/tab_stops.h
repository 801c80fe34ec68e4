#pragma once
// Keyboard checks of windows: where Tab goes next, and QStrings printed readably in failures.

#include <QString>
#include <QWidget>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Where Tab goes from `widget`.
inline QWidget* nextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget &&
           (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled())) {
        next = next->nextInFocusChain();
    }
    return next;
}
