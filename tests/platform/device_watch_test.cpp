/*
 * Drives the watcher through links in a runtime folder and checks which change events come out.
 * The fixture starts the watcher, and its signal appends each event to a vector; a test then makes
 * or removes links, waits for a number of events or a time limit, and compares the list.
 */
#include "platform/device_watch.h"
#include "tests/support/wait_for_events.h"

#include "tests/support/runtime_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

namespace {

class DeviceWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        watch_ = std::make_unique<DeviceWatch>();
        QObject::connect(watch_.get(), &DeviceWatch::deviceChange,
                         [this](unsigned event) { events_.push_back(event); });
    }

    bool waitForEvents(size_t count, int ms = 2000) { return ::waitForEvents(events_, count, ms); }

    ScopedRuntimeDir runtime_; // before the watch, which watches its ports folder
    std::unique_ptr<DeviceWatch> watch_;
    std::vector<unsigned> events_;
};

TEST_F(DeviceWatchTest, ABurstOfRegisteredLinksIsOneArrival) {
    for (const char* name : {"COM50", "COM51", "COM52", "COM53"}) {
        runtime_.link(name, "/dev/null");
    }
    ASSERT_TRUE(waitForEvents(1));
    // Whatever else is queued comes within one more coalescing period.
    waitForEvents(2, 500);
    EXPECT_EQ(events_, std::vector<unsigned>{DeviceWatch::kDeviceArrival});
}

TEST_F(DeviceWatchTest, ALinkRemovedIsARemoval) {
    runtime_.link("COM60", "/dev/null");
    // Waiting here keeps the arrival and the removal apart, so the second event can only stem from
    // the unlink.
    ASSERT_TRUE(waitForEvents(1));
    runtime_.unlink("COM60");
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events_.back(), DeviceWatch::kDeviceRemoveComplete);
}

} // namespace
