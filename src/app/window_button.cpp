/*
 * Builds a parent-owned push button, clearing autoDefault because Qt turns it on for buttons
 * inside a QDialog.
 */
#include "app/window_button.h"

#include <QPushButton>

QPushButton* windowButton(QWidget* parent, const QString& text, const QString& name,
                          const QString& accessibleName) {
    auto* made = new QPushButton(text, parent);
    made->setObjectName(name);
    made->setAccessibleName(accessibleName);
    made->setAutoDefault(false);
    return made;
}
