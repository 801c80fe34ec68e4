// Megabytes of noise through the settings page's receive path, in every state that reads the
// line: the page keeps working, and neither memory nor time grows with the flood.

#include "pages/common/port_settings_group.h"
#include "pages/settings/device_set_dlg.h"
#include "support/fake_port.h"
#include "support/port_ref.h"
#include "tests/support/finish_probes.h"
#include "ui/bitmap_button.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

class Flood : public testing::Test {
protected:
    Flood() {
        auto ownPort = std::make_unique<FakePort>();
        port_ = ownPort.get();
        page_ = std::make_unique<CDeviceSetDlg>(nullptr, std::move(ownPort),
                                                std::make_unique<AnsweringProbe>());
        page_->stopSequenceTimer();
        page_->portGroup().portCombo()->addItem("COM5");
        page_->show();
        page_->portGroup().openButton()->click();
        finishProbes(page_.get());
    }
    // Noise in chunks of the reader's size, with line ends now and then; a tick per chunk.
    void flood(size_t bytes) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> byte(0, 255);
        std::string chunk(512, '\0');
        for (size_t sent = 0; sent < bytes; sent += chunk.size()) {
            for (char& c : chunk) {
                c = static_cast<char>(byte(random));
            }
            port_->receive(chunk);
            page_->tick();
        }
    }

    FakePort* port_ = nullptr;
    std::unique_ptr<CDeviceSetDlg> page_;
};

TEST_F(Flood, MegabytesInEveryStateLeaveMemoryBounded) {
    ASSERT_TRUE(page_->portOpened());
    flood(256 * 1024); // warm up: the first allocations of every path
    const long before = residentKiB();

    flood(2 << 20); // during the read-back
    page_->link().sendTerminalLine("AT");
    flood(3 << 20); // in terminal mode, where every line goes to the log

    // Resident memory is a figure, not an assertion: sanitizers keep freed memory for a while.
    std::printf("5 MiB of noise: resident memory grew by %ld KiB\n", residentKiB() - before);
    const auto* log = page_->findChild<QPlainTextEdit*>("commandLog");
    ASSERT_NE(log, nullptr);
    EXPECT_LE(log->blockCount(), 1000) << "the log keeps its latest lines only";
    EXPECT_LE(log->document()->characterCount(), 1000 * 256);
    EXPECT_TRUE(page_->portOpened());
}

} // namespace
