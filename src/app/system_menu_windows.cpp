#include "app/system_menu.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace system_menu {
namespace {

const wchar_t kAboutText[] = L"&About Vantorell...";

// Sees the window's messages before Qt does, and its show and re-creation as events.
class AboutItem : public QObject, public QAbstractNativeEventFilter {
public:
    AboutItem(QWidget* window, std::function<void()> about)
        : QObject(window), window_(window), about_(std::move(about)) {
        window->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (window->internalWinId() != 0) {
            append();
        }
    }
    ~AboutItem() override {
        if (auto* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) {
            append();
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
        const MSG* msg = static_cast<const MSG*>(message);
        if (type != "windows_generic_MSG" || msg->message != WM_SYSCOMMAND || window_ == nullptr ||
            msg->hwnd != HWND(window_->internalWinId()) ||
            (msg->wParam & 0xFFF0) != kAboutCommand) {
            return false;
        }
        // The box runs its own event loop: not inside the window procedure that is still
        // answering the menu, but right after it.
        QMetaObject::invokeMethod(this, about_, Qt::QueuedConnection);
        // A posted message is seen here first from the event loop, without a result, and then
        // goes no further.
        if (result != nullptr) {
            *result = 0;
        }
        return true;
    }

private:
    // Once per menu: a new native window comes with the system's menu anew.
    void append() {
        const auto hwnd = HWND(window_ == nullptr ? 0 : window_->internalWinId());
        const HMENU menu = hwnd == nullptr ? nullptr : GetSystemMenu(hwnd, FALSE);
        if (menu == nullptr || GetMenuState(menu, kAboutCommand, MF_BYCOMMAND) != UINT(-1)) {
            return;
        }
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kAboutCommand, kAboutText);
    }

    QPointer<QWidget> window_;
    std::function<void()> about_;
};

} // namespace

void addAbout(QWidget* window, std::function<void()> about) {
    new AboutItem(window, std::move(about));
}

} // namespace system_menu
