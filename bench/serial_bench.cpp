// Serial link figures on a pty:
//   serial_bench throughput [MiB]  receive rate through CComm, every byte checked
//   serial_bench idle [seconds]    CPU time and wake-ups of an open port with no traffic
//   serial_bench probe             time of a probe that finds the modem at once, and of one
//                                  that finds nothing
// With no argument, all three with their defaults.

#include "serial/comm.h"
#include "serial/find_device.h"
#include "tests/serial/pty_modem.h"
#include "tests/support/runtime_dir.h"

#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The quotient term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
// is (1792 + 1) & 0xff = 1. A stretch of 256 bytes that goes missing therefore shows as wrong
// bytes instead of passing unseen.
uint8_t patternByte(uint64_t i) {
    return static_cast<uint8_t>((i * 7 + i / 251) & 0xff);
}

// Drains at every notice and checks each byte against the pattern.
class Checker : public PortListener {
public:
    Checker(const ModemPort& port, uint64_t expected) : port_(port), expected_(expected) {}
    void portDataArrived() override {
        ++notices;
        // The write index is read once per notice, so bytes that arrive during the loop are left
        // for a later one. Equal indexes mean that nothing new is there.
        const uint32_t end = port_.ringWriteIndex();
        for (; readIndex_ != end; readIndex_ = (readIndex_ + 1) % ModemPort::kRingSize) {
            // The place in the pattern comes from the running count, not from the ring index,
            // which wraps. After one lost byte each later byte is compared one place off, so
            // `wrong` counts those too and not just the gap.
            if (port_.ringByte(readIndex_) != patternByte(received)) {
                ++wrong;
            }
            ++received;
        }
        // Ends the event loop that throughput() waits in; idle() passes UINT64_MAX so that its
        // timers end the wait instead.
        if (received >= expected_) {
            QCoreApplication::quit();
        }
    }
    uint64_t received = 0;
    uint64_t wrong = 0;
    uint64_t notices = 0;

private:
    const ModemPort& port_;
    uint64_t expected_;
    uint32_t readIndex_ = 0;
};

bool openComm(CComm& comm, uint8_t number, uint32_t rate) {
    comm.setParameters(number, rate, 8, 0, 0);
    return comm.prepare().ok() && comm.open().ok();
}

int throughput(uint64_t mib) {
    ScopedRuntimeDir runtime;
    PtyModem modem(B921600);
    runtime.link("COM20", modem.slavePath());
    CComm comm;
    if (!openComm(comm, 20, 921600)) {
        std::fprintf(stderr, "cannot open the pty port\n");
        return 1;
    }
    // Shifting by 20 turns MiB into bytes: 64 gives 67108864, a whole number of the sender's 64
    // KiB blocks, so the sender stops exactly at the total.
    const uint64_t total = mib << 20;
    Checker checker(comm, total);
    // Attached before the sender starts, so that no pattern byte arrives without the checker to
    // count it.
    comm.setOwner(&checker);
    const auto start = Clock::now();
    std::thread sender([&] {
        std::string block(64 * 1024, '\0');
        for (uint64_t sent = 0; sent < total; sent += block.size()) {
            for (size_t i = 0; i < block.size(); ++i) {
                block[i] = static_cast<char>(patternByte(sent + i));
            }
            modem.send(block);
        }
    });
    // A lost byte would keep `received` below the total and the loop running, so after 120 seconds
    // the wait ends with what has come.
    QTimer::singleShot(120000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const double seconds = secondsSince(start);
    sender.join();
    comm.close();
    std::printf("throughput: %llu bytes in %.3f s = %.2f MB/s (%.1f MiB/s), %llu notices "
                "(%.0f bytes each), %llu lost, %llu wrong\n",
                static_cast<unsigned long long>(checker.received), seconds,
                static_cast<double>(checker.received) / seconds / 1e6,
                static_cast<double>(checker.received) / seconds / 1048576.0,
                static_cast<unsigned long long>(checker.notices),
                static_cast<double>(checker.received) / static_cast<double>(checker.notices),
                static_cast<unsigned long long>(total - checker.received),
                static_cast<unsigned long long>(checker.wrong));
    return checker.received == total && checker.wrong == 0 ? 0 : 1;
}

// Running totals since the thread started, so the figure for a period is the difference of two; -1
// means that no reader was found.
struct ThreadUse {
    double cpuSeconds = -1;
    long wakeups = -1;
};

// The reader thread names itself "comm-reader".
ThreadUse readerUse() {
    ThreadUse use;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "comm-reader") {
            continue;
        }
        std::ifstream stat(task.path() / "stat");
        std::string field;
        std::getline(stat, field, ')'); // past "pid (comm"
        unsigned long utime = 0;
        unsigned long stime = 0;
        // The first field after the name is number 3 of the stat line, so the count starts there;
        // 14 and 15 are user and system time in clock ticks. At 100 ticks a second, 30 and 20
        // ticks make 0.5 s.
        for (int i = 3; i <= 15 && stat >> field; ++i) {
            if (i == 14) {
                utime = std::stoul(field);
            } else if (i == 15) {
                stime = std::stoul(field);
            }
        }
        use.cpuSeconds =
            static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // Matched at the start of the line only, since nonvoluntary_ctxt_switches holds the
            // same words. A voluntary switch is a thread giving up the processor to wait, which is
            // why it stands for a wake-up.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                use.wakeups = std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return use;
}

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int idle(int seconds) {
    ScopedRuntimeDir runtime;
    PtyModem modem(B115200);
    runtime.link("COM21", modem.slavePath());
    CComm comm;
    if (!openComm(comm, 21, 115200)) {
        std::fprintf(stderr, "cannot open the pty port\n");
        return 1;
    }
    Checker checker(comm, UINT64_MAX);
    comm.setOwner(&checker);
    QTimer::singleShot(100, [] { QCoreApplication::quit(); });
    QCoreApplication::exec(); // let the reader reach its poll
    // Both samples are taken with the port open, because the reader is looked up among the live
    // threads; the difference leaves out the cost of opening.
    const ThreadUse before = readerUse();
    const double processBefore = processCpuSeconds();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const ThreadUse after = readerUse();
    const double process = processCpuSeconds() - processBefore;
    comm.close();
    std::printf("idle %d s: reader thread %.3f s CPU, %ld wake-ups; whole process %.3f s CPU\n",
                seconds, after.cpuSeconds - before.cpuSeconds, after.wakeups - before.wakeups,
                process);
    return 0;
}

int probe() {
    ScopedRuntimeDir runtime;
    PtyModem modem(B115200);
    runtime.link("COM22", modem.slavePath());
    CFindDevice finder;
    constexpr int kFoundRuns = 20;
    auto start = Clock::now();
    int result = 0;
    for (int i = 0; i < kFoundRuns; ++i) {
        // Or-ing keeps a nonzero code from any run, so `result` is 0 only if every probe returned
        // 0.
        result |= finder.probe("COM22", 115200, 8, 0, 0).code;
    }
    const double found = secondsSince(start) / kFoundRuns;
    modem.setReply("");
    constexpr int kSilentRuns = 3;
    start = Clock::now();
    int silent = 0;
    for (int i = 0; i < kSilentRuns; ++i) {
        // Here each probe is expected to return -1: three of them sum to -3, which the printed
        // mean turns back into -1.
        silent += finder.probe("COM22", 115200, 8, 0, 0).code;
    }
    const double notFound = secondsSince(start) / kSilentRuns;
    std::printf("probe: found at the first attempt %.1f ms (result %d, mean of %d); "
                "not found %.1f ms (result %d, mean of %d)\n",
                found * 1e3, result, kFoundRuns, notFound * 1e3, silent / kSilentRuns, kSilentRuns);
    return result == 0 && silent == -kSilentRuns ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string what = argc > 1 ? argv[1] : "all";
    const auto number = [&](long fallback) {
        return argc > 2 ? std::stol(argv[2]) : fallback;
    };
    int rc = 0;
    if (what == "throughput" || what == "all") {
        // Or-ing the codes lets the later runs go on after a failure while the exit code still
        // reports it.
        rc |= throughput(static_cast<uint64_t>(number(64)));
    }
    if (what == "idle" || what == "all") {
        rc |= idle(static_cast<int>(number(10)));
    }
    if (what == "probe" || what == "all") {
        rc |= probe();
    }
    return rc;
}
