#include "platform/device_watch.h"

#include "platform/device_burst.h"
#include "platform/device_notice.h"

#include <windows.h>

#include <dbt.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <cstring>

namespace {

const wchar_t kWindowClass[] = L"VantorellDeviceWatch";

} // namespace

// Port broadcasts reach every top-level window, the program's own among them (seen through the
// native event filter). Notices of the serial-port interface class come only to a window that
// registered for them: a hidden one of ours, as the messages are sent straight to its procedure.
struct DeviceWatch::Impl : QAbstractNativeEventFilter {
    explicit Impl(DeviceWatch& watch) : burst(watch) {}

    DeviceBurst burst;
    HWND window = nullptr;
    HDEVNOTIFY registration = nullptr;

    void take(unsigned change) {
        burst.take(change == device_notice::kArrival, change == device_notice::kRemoveComplete);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "windows_generic_MSG" || type == "windows_dispatcher_MSG") {
            const MSG* msg = static_cast<const MSG*>(message);
            take(device_notice::portChange(msg->message, msg->wParam,
                                           reinterpret_cast<const void*>(msg->lParam)));
        }
        return false;
    }

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
            self->take(
                device_notice::portChange(message, wParam, reinterpret_cast<const void*>(lParam)));
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    void openWindow() {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Impl::procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass); // fails harmlessly when a second watch registers it again
        window = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
        if (window == nullptr) {
            return; // the filter still sees the port broadcasts
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        std::memcpy(&filter.dbcc_classguid, device_notice::kPortClass, device_notice::kClassSize);
        registration = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }

    void close() {
        if (registration != nullptr) {
            UnregisterDeviceNotification(registration);
        }
        if (window != nullptr) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
        }
    }
};

DeviceWatch::DeviceWatch(QObject* parent) : QObject(parent), impl_(new Impl(*this)) {
    if (auto* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(impl_);
    }
    impl_->openWindow();
}

DeviceWatch::~DeviceWatch() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(impl_);
    }
    impl_->close();
    delete impl_;
}
