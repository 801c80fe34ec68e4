/*
 * Shows the wait cursor over a page while it is busy, then gives the controls their own cursors
 * back. Each page gets one helper object, which covers or uncovers the page only when the busy
 * state changes. In between, an event filter on the controls saves any cursor they set for
 * themselves. Calls do not nest: a single false ends the busy state, however many times true was
 * passed before.
 */
#include "ui/wait_cursor.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace {

const QString kHelperName = QStringLiteral("waitCursor");

// Lives as a child of its page from the first busy period on.
class PageWaitCursor : public QObject {
public:
    explicit PageWaitCursor(QWidget* page) : QObject(page), page_(page) {
        setObjectName(kHelperName);
    }

    void setBusy(bool busy) {
        if (busy == busy_) {
            return;
        }
        busy_ = busy;
        if (busy) {
            cover();
        } else {
            uncover();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // applyWait() itself causes CursorChange events. Without applying_ the wait cursor would
        // be saved as the control's own, and the filter would set off itself again.
        if (event->type() == QEvent::CursorChange && busy_ && !applying_) {
            // A control set a cursor of its own while the page is busy: keep it for later.
            for (Control& control : controls_) {
                if (control.widget == watched) {
                    control.own = ownCursor(control.widget);
                    applyWait(control.widget);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Control {
        // A control may be deleted while the page is busy; its pointer then turns null and
        // uncover() skips it.
        QPointer<QWidget> widget;
        std::optional<QCursor> own;
    };

    static std::optional<QCursor> ownCursor(const QWidget* widget) {
        // cursor() also returns an inherited cursor, so the attribute is what tells whether the
        // widget has one of its own.
        if (widget->testAttribute(Qt::WA_SetCursor)) {
            return widget->cursor();
        }
        return std::nullopt;
    }

    // A control of the page, not of a window the page owns.
    bool onPage(const QWidget* widget) const {
        for (const QWidget* w = widget; w != nullptr && w != page_; w = w->parentWidget()) {
            if (w->isWindow()) {
                return false;
            }
        }
        return true;
    }

    void applyWait(QWidget* widget) {
        applying_ = true;
        widget->setCursor(Qt::WaitCursor);
        applying_ = false;
    }

    void cover() {
        page_->setCursor(Qt::WaitCursor);
        for (QWidget* widget : page_->findChildren<QWidget*>()) {
            if (!onPage(widget)) {
                continue;
            }
            widget->installEventFilter(this);
            controls_.push_back({widget, ownCursor(widget)});
            // Controls without a cursor of their own inherit the wait cursor from the page.
            if (controls_.back().own) {
                applyWait(widget);
            }
        }
    }

    void uncover() {
        for (Control& control : controls_) {
            if (control.widget == nullptr) {
                continue;
            }
            control.widget->removeEventFilter(this);
            if (control.own) {
                control.widget->setCursor(*control.own);
            } else if (control.widget->testAttribute(Qt::WA_SetCursor)) {
                // The control dropped its own cursor while busy and was given the wait cursor by
                // the filter; unsetting it lets the control inherit again.
                control.widget->unsetCursor();
            }
        }
        controls_.clear();
        page_->unsetCursor();
    }

    QWidget* page_;
    bool busy_ = false;
    bool applying_ = false;
    std::vector<Control> controls_;
};

} // namespace

void showWaitCursor(QWidget* page, bool busy) {
    // Only direct children count, so the helper of a nested page is not mistaken for this one's.
    // The class has no Q_OBJECT, hence dynamic_cast.
    auto* cursor = dynamic_cast<PageWaitCursor*>(
        page->findChild<QObject*>(kHelperName, Qt::FindDirectChildrenOnly));
    if (cursor == nullptr) {
        if (!busy) {
            return;
        }
        cursor = new PageWaitCursor(page);
    }
    cursor->setBusy(busy);
}
