// The watcher on Windows, fed the messages the system sends when a port comes or goes (wine
// sends none for real devices): through its own registered window and through the program's.

#include "platform/device_watch.h"
#include "tests/support/wait_for_events.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include <QCoreApplication>
#include <QWidget>
#include <vector>

namespace {

class DeviceWatchWindows : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&watch_, &DeviceWatch::deviceChange,
                         [this](unsigned event) { events_.push_back(event); });
    }

    bool waitForEvents(size_t count, int ms = 2000) { return ::waitForEvents(events_, count, ms); }

    // The header lives on this stack frame. That is enough because SendMessageW returns only after
    // the window procedure has dealt with the message; a posted message would leave it pointing at
    // a dead frame.
    static void send(HWND window, WPARAM event, DWORD deviceType) {
        DEV_BROADCAST_HDR header{};
        header.dbch_size = sizeof header;
        header.dbch_devicetype = deviceType;
        SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&header));
    }

    DeviceWatch watch_;
    std::vector<unsigned> events_;
};

// Three arrivals and one removal shrink to two notices. The comparison is of exact order: the
// removal is expected first although it was sent after the arrivals.
TEST_F(DeviceWatchWindows, ABurstThroughItsOwnWindowIsOneNoticeOfEach) {
    const HWND own = FindWindowW(L"VantorellDeviceWatch", nullptr);
    ASSERT_NE(own, nullptr);
    for (int i = 0; i < 3; ++i) {
        send(own, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT);
    }
    send(own, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT);
    send(own, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME); // not a port: no notice of its own
    ASSERT_TRUE(waitForEvents(2));
    // The result is ignored on purpose: a surplus third notice would land in the list within this
    // time and fail the comparison below.
    waitForEvents(3, 500);
    EXPECT_EQ(events_, (std::vector<unsigned>{DeviceWatch::kDeviceRemoveComplete,
                                              DeviceWatch::kDeviceArrival}));
}

TEST_F(DeviceWatchWindows, APortBroadcastToTheProgramsWindowCounts) {
    QWidget window;
    window.show();
    // winId() makes Qt create the native window if there is none yet, so the handle is real.
    const auto hwnd = reinterpret_cast<HWND>(window.winId());
    send(hwnd, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events_, std::vector<unsigned>{DeviceWatch::kDeviceRemoveComplete});
}

TEST_F(DeviceWatchWindows, OtherDevicesAndQuestionsAreNoNotice) {
    const HWND own = FindWindowW(L"VantorellDeviceWatch", nullptr);
    ASSERT_NE(own, nullptr);
    send(own, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME);
    // This one does concern a port, so it must be turned down for its event, whereas the volume
    // above is turned down for its device type.
    send(own, DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_PORT);
    EXPECT_FALSE(waitForEvents(1, 500));
}

} // namespace
