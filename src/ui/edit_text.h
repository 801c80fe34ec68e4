#pragma once
// Edit-field behaviour the dialogs expect: letters forced to upper case while typing, and a
// length limit that bounds typing without cutting a longer text set by the program (a modem
// may report a longer PIN than the field lets a user type; it must still show and save intact).

#include <QString>

class QLineEdit;

void forceUpperCase(QLineEdit* edit);
// Sets the text and limits typing to `limit` characters (or the text's length if longer).
void pushText(QLineEdit* edit, const QString& text, int limit);
