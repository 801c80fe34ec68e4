#include "ui/dialog_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace {

constexpr const char* kMarker = "vtSwallowsEnterEscape";

bool isEnterOrEscape(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// Looks up the parent chain, but not beyond the receiver's own window: a message box whose
// parent is a page must still close on Enter.
bool insideMarkedDialog(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->property(kMarker).toBool()) {
            return true;
        }
        if (w->isWindow()) {
            return false;
        }
    }
    return false;
}

class KeySwallower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!isEnterOrEscape(event) || !watched->isWidgetType()) {
            return false;
        }
        // The menu bar's keyboard mode ends with Escape, as everywhere else.
        if (qobject_cast<QMenuBar*>(watched) != nullptr) {
            return false;
        }
        return insideMarkedDialog(static_cast<QWidget*>(watched));
    }
};

} // namespace

void swallowEnterAndEscape(QWidget* dialog) {
    static QPointer<KeySwallower> swallower;
    if (swallower.isNull() && QCoreApplication::instance() != nullptr) {
        swallower = new KeySwallower(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(swallower);
    }
    dialog->setProperty(kMarker, true);
}
