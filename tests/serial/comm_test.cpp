/*
 * Runs CComm against a pseudo-terminal that plays the modem, covering opening, reading, writing,
 * closing and failing. Received bytes go from the reader into a ring, a hand-over is queued to the
 * event loop, and the owner then drains the ring from its own position. The tests steer that path
 * by choosing their wait: waitUntil lets hand-overs be delivered, while waitWithoutEvents holds
 * them back so that a port can be closed or destroyed with one still pending. A port needs
 * setParameters, then prepare, then open.
 */
#include "serial/comm.h"

#include "serial/open_error.h"
#include "tests/serial/pty_modem.h"
#include "tests/serial/wait.h"
#include "tests/support/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A page's side of the port: drains the ring from its own read position at each notice.
class Listener : public PortListener {
public:
    explicit Listener(const ModemPort& port) : port_(port) {}

    // The end is read once, so bytes stored during the loop are left for the next notice. Equal
    // indexes mean that nothing is unread, and the step wraps at kRingSize. A chunk is recorded
    // even when empty, which lets a test detect a notice that brought nothing.
    void portDataArrived() override {
        std::string chunk;
        const uint32_t end = port_.ringWriteIndex();
        for (; readIndex != end; readIndex = (readIndex + 1) % ModemPort::kRingSize) {
            chunk.push_back(static_cast<char>(port_.ringByte(readIndex)));
        }
        chunks.push_back(chunk);
        data += chunk;
        // Runs last, after the chunk is recorded, because the callback may close the port.
        if (onNotice) {
            onNotice();
        }
    }
    void portLineLost(ModemPort& port) override {
        EXPECT_EQ(&port, &port_);
        ++linesLost;
    }

    uint32_t readIndex = 0;
    std::vector<std::string> chunks;
    std::string data;
    std::function<void()> onNotice;
    int linesLost = 0;

private:
    const ModemPort& port_;
};

// Gives the printable characters from '!' (33) to 'z' (122), repeating after 90. A lost or doubled
// byte shifts everything behind it, so comparing with the pattern reveals it.
std::string pattern(size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(static_cast<char>('!' + i % 90));
    }
    return out;
}

class CommTest : public ::testing::Test {
protected:
    // Both names lead to the same device. COM9 is looked up by its plain name and COM10 by the
    // longer form that starts at ten, so one modem serves both.
    void SetUp() override {
        runtime_.link("COM9", modem_.slavePath());
        runtime_.link("COM10", modem_.slavePath());
    }

    // The && keeps open from running after a failed prepare. For stopBits, 0 sets one stop bit and
    // 2 sets two, while 1 is refused by open.
    bool openPort(uint8_t number = 9, uint32_t rate = 115200, uint8_t stopBits = 0,
                  uint8_t parity = 0) {
        comm_.setParameters(number, rate, 8, stopBits, parity);
        return comm_.prepare().ok() && comm_.open().ok();
    }

    // Members are built in this order: the links made in SetUp need the modem's path, and
    // listener_ takes a reference to comm_, which therefore has to be declared before it.
    ScopedRuntimeDir runtime_;
    PtyModem modem_{B115200};
    CComm comm_;
    Listener listener_{comm_};
};

// Nine is the last number with the plain name. With the escapes resolved, port 10 is \\.\COM10.
TEST(CommName, PlainUpToNineDeviceNamespaceFromTen) {
    EXPECT_EQ(CComm::deviceName(9), "COM9");
    EXPECT_EQ(CComm::deviceName(10), "\\\\.\\COM10");
    EXPECT_EQ(CComm::deviceName(255), "\\\\.\\COM255");
}

TEST_F(CommTest, OpensByEitherFormOfTheName) {
    for (uint8_t number : {9, 10}) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(openPort(number));
        EXPECT_TRUE(comm_.isOpen());
        EXPECT_TRUE(comm_.prepare().ok()); // while open: keeps what the reader waits on
        // Needed before the next round, since both names open the same device and it is exclusive
        // while open.
        EXPECT_EQ(comm_.close(), 1);
    }
}

TEST_F(CommTest, ABurstCrossesTheRingEndInChunksSmallerThanTheRing) {
    ASSERT_TRUE(openPort());
    comm_.setOwner(&listener_);
    const std::string sent = pattern(3000);
    modem_.send(sent);
    ASSERT_TRUE(waitUntil([&] { return listener_.data.size() >= sent.size(); }));

    EXPECT_EQ(listener_.data, sent);
    EXPECT_GE(listener_.chunks.size(), 6u);
    for (const auto& chunk : listener_.chunks) {
        EXPECT_GT(chunk.size(), 0u); // every notice brings new bytes
        EXPECT_LE(chunk.size(), CComm::kChunkSize);
    }
    // The write index starts at 0 and wraps, so after 3000 bytes it stands at the remainder.
    EXPECT_EQ(comm_.ringWriteIndex(), 3000u % ModemPort::kRingSize);
}

TEST_F(CommTest, OneChunkIsOneNotification) {
    ASSERT_TRUE(openPort());
    comm_.setOwner(&listener_);
    // While the event loop does not run, the reader stores one chunk and waits for its
    // hand-over; 300 bytes sent at once arrive as one chunk.
    modem_.send(pattern(300));
    // Waits without running the event loop, so the stored chunk is in the ring while its hand-over
    // is still queued.
    ASSERT_TRUE(waitWithoutEvents([&] { return comm_.ringWriteIndex() == 300; }));
    ASSERT_TRUE(waitUntil([&] { return !listener_.chunks.empty(); }));
    // Gives a surplus notification the chance to arrive. It would add a second chunk and fail the
    // comparison below.
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.chunks, std::vector<std::string>{pattern(300)});
}

TEST_F(CommTest, BytesBeforeTheOwnerIsSetAreFoundAtTheNextNotification) {
    ASSERT_TRUE(openPort());
    modem_.send("early ");
    ASSERT_TRUE(waitUntil([&] { return comm_.ringWriteIndex() == 6; }));
    comm_.setOwner(&listener_);
    modem_.send("late");
    // Whether the hand-over of "early " was delivered before or after setOwner, the owner reads
    // from its own position and finds every byte.
    ASSERT_TRUE(waitUntil([&] { return listener_.data.size() >= 10; }));
    EXPECT_EQ(listener_.data, "early late");
}

TEST_F(CommTest, WriteSendsOnlyWhileOpen) {
    const uint8_t at[] = {'A', 'T', '\r'};
    EXPECT_EQ(comm_.write(at, 3), 0);
    ASSERT_TRUE(openPort());
    // The result says whether the write was accepted and is not a byte count: three bytes give 1.
    EXPECT_EQ(comm_.write(at, 3), 1);
    ASSERT_TRUE(waitUntil([&] { return modem_.received() == "AT\r"; }));
    comm_.close();
    EXPECT_EQ(comm_.write(at, 3), 0);
    EXPECT_EQ(modem_.received(), "AT\r");
}

TEST_F(CommTest, CloseWhileTheReaderWaitsForItsOwner) {
    ASSERT_TRUE(openPort());
    comm_.setOwner(&listener_);
    modem_.send("OK\r\n");
    ASSERT_TRUE(waitWithoutEvents([&] { return comm_.ringWriteIndex() == 4; }));
    EXPECT_EQ(comm_.close(), 1);
    EXPECT_FALSE(comm_.isOpen());
    // The hand-over still queued belongs to the closed port and calls nobody.
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener_.chunks.empty());
}

// The reader is waiting for this very hand-over to finish when close is called, so close must be
// able to end it without waiting for the handler to return. No notice may follow, which leaves
// exactly one chunk.
TEST_F(CommTest, CloseFromInsideTheOwnersHandler) {
    ASSERT_TRUE(openPort());
    comm_.setOwner(&listener_);
    listener_.onNotice = [&] {
        comm_.close();
    };
    modem_.send(pattern(2000));
    ASSERT_TRUE(waitUntil([&] { return !comm_.isOpen(); }));
    EXPECT_EQ(listener_.chunks.size(), 1u);
    // It opens again at once: the device was released.
    listener_.onNotice = nullptr;
    ASSERT_TRUE(openPort());
}

// Uses a port of its own, because the fixture's cannot be destroyed early. After reset the
// listener's port reference dangles, so a late hand-over would not just be counted but would read
// a destroyed object.
TEST_F(CommTest, DestroyedWhileTheReaderWaitsForItsOwner) {
    auto comm = std::make_unique<CComm>();
    Listener listener(*comm);
    comm->setParameters(9, 115200, 8, 0, 0);
    ASSERT_TRUE(comm->prepare().ok());
    ASSERT_TRUE(comm->open().ok());
    comm->setOwner(&listener);
    modem_.send("OK\r\n");
    ASSERT_TRUE(waitWithoutEvents([&] { return comm->ringWriteIndex() == 4; }));
    comm.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(listener.chunks.empty());
}

// This clock adds up the CPU time of all threads in the process, so it includes the reader while
// the calling thread sleeps.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(CommTest, AnUnpluggedDeviceLeavesTheReaderIdleAndThePortClosable) {
    ASSERT_TRUE(openPort());
    comm_.setOwner(&listener_);
    modem_.hangUp();
    ASSERT_TRUE(waitUntil([&] { return listener_.linesLost > 0; }));
    EXPECT_TRUE(comm_.lineLost());

    // A spinning reader would burn about the whole window.
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(processCpuSeconds() - before, 0.05);

    const uint8_t at[] = {'A', 'T', '\r'};
    // Losing the line does not close the port: writes are still accepted until close is called.
    EXPECT_EQ(comm_.write(at, 3), 1);
    EXPECT_EQ(comm_.close(), 1);
    EXPECT_EQ(listener_.linesLost, 1) << "told once";
}

TEST_F(CommTest, ANoticeOfALostLineThatFindsThePortClosedCallsNobody) {
    ASSERT_TRUE(openPort());
    comm_.setOwner(&listener_);
    modem_.hangUp();
    // The flag is set before the notice is delivered, so the test can close the port between the
    // two.
    ASSERT_TRUE(waitWithoutEvents([&] { return comm_.lineLost(); }));
    comm_.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(listener_.linesLost, 0);
}

// A pty shows speed and stop bits (parity it drops; the termios table test covers it).
TEST_F(CommTest, TheLineIsSetAsAsked) {
    ASSERT_TRUE(openPort(9, 921600, 2, 2));
    // Line settings belong to the terminal, not to one descriptor, so the modem's own descriptor
    // shows what the port has set.
    termios t{};
    ASSERT_EQ(tcgetattr(modem_.slaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B921600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF));
    comm_.close();

    ASSERT_TRUE(openPort(9, 460800, 0, 1));
    ASSERT_EQ(tcgetattr(modem_.slaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B460800));
    EXPECT_FALSE(t.c_cflag & CSTOPB);
}

TEST_F(CommTest, TheDeviceIsExclusiveWhileOpenAndReleasedByClose) {
    ASSERT_TRUE(openPort());
    int exclusive = 0;
    ASSERT_EQ(ioctl(modem_.slaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);

    CComm second;
    second.setParameters(10, 115200, 8, 0, 0); // the same device by its other name
    EXPECT_TRUE(second.prepare().ok());
    const PortError busy = second.open();
    EXPECT_EQ(busy.kind, PortErrorKind::Busy);
    // The error names the device behind the link, not COM10, the name that was asked for.
    EXPECT_EQ(busy.device, modem_.slavePath());
    EXPECT_FALSE(busy.text.empty());
    EXPECT_EQ(comm_.open().kind, PortErrorKind::Busy); // a second open of the same port

    comm_.close();
    ASSERT_EQ(ioctl(modem_.slaveFd(), TIOCGEXCL, &exclusive), 0);
    // The modem keeps its descriptor open, so the terminal never sees a last close that would drop
    // the flag. The port has to clear it itself.
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(second.prepare().ok());
    EXPECT_TRUE(second.open().ok());
}

TEST_F(CommTest, FailuresSayWhyAndLeaveThePortClosed) {
    comm_.setParameters(42, 115200, 8, 0, 0); // no such name
    // A missing name does not fail prepare. It comes to light only in open.
    EXPECT_TRUE(comm_.prepare().ok());
    EXPECT_EQ(comm_.open().kind, PortErrorKind::NoSuchPort);

    comm_.setParameters(9, 115200, 8, 1, 0); // one and a half stop bits: no such line setting
    const PortError refused = comm_.open();
    EXPECT_EQ(refused.kind, PortErrorKind::CannotConfigure);
    EXPECT_NE(refused.text.find("line settings"), std::string::npos) << refused.text;
    EXPECT_FALSE(comm_.isOpen());

    runtime_.link("COM33", "/dev/null"); // opens, but takes no line settings
    comm_.setParameters(33, 115200, 8, 0, 0);
    const PortError notSerial = comm_.open();
    EXPECT_EQ(notSerial.kind, PortErrorKind::CannotConfigure);
    EXPECT_EQ(notSerial.text, kNotSerial);
    EXPECT_FALSE(comm_.isOpen());

    ASSERT_TRUE(openPort()); // nothing was left holding the device
    EXPECT_EQ(comm_.close(), 1);
    EXPECT_EQ(comm_.close(), 1); // closing a closed port is harmless
}

} // namespace
