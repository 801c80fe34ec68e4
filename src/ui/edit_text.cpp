/*
 * Sets up line edits, one function by hooking the typing signal, the other by setting a text with
 * its limit.
 */
#include "ui/edit_text.h"

#include <QLineEdit>
#include <algorithm>

void forceUpperCase(QLineEdit* edit) {
    // textEdited is not sent for setText(), so the replacement below does not call this handler
    // again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
}

void pushText(QLineEdit* edit, const QString& text, int limit) {
    // The limit comes first because setText() cuts to it: limit 4 with a six-character text gives
    // 6.
    edit->setMaxLength(std::max(limit, static_cast<int>(text.size())));
    edit->setText(text);
}
