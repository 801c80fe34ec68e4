#pragma once
// The push buttons of the tool's own windows (beside the main one).

#include <QString>

class QPushButton;
class QWidget;

// Named for tests and screen readers, and never a default button: Enter in a field or a list
// presses nothing.
QPushButton* windowButton(QWidget* parent, const QString& text, const QString& name,
                          const QString& accessibleName);
