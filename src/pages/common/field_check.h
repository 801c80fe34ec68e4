#pragma once
// Texts the user gives for a modem's settings (typed, pasted or loaded from a file) that the
// tool must refuse: a control character (a pasted line break above all) would end the command
// early and send the rest as a command of its own; and the settings listing ends its name and
// PIN items at a comma, so a name or PIN holding one could never be read back or checked.

#include <QString>
#include <string>
#include <vector>

struct TextField {
    QString label; // as the page names the field ("Device Name")
    const std::wstring* text;
    bool commaRefused;
};

// The message that refuses the first field whose text may not be sent, or an empty text.
QString refusedField(const std::vector<TextField>& fields);
