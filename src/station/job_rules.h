#pragma once
// What the jobs decide without a line beneath them: which line settings a probe tries and for
// how long, the order settings are sent in, which changes a read-back confirms, how far a save
// that stopped short came. Standard library and engine only, so a page that drives the engine
// itself (not through a serial device) decides the same.

#include "engine/modem_session.h"
#include "station/settings_keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line's exit codes, which a job's result carries.
namespace exitcode {
enum : int { kDone = 0, kNotTaken = 1, kUsage = 2, kNoModem = 3 };
} // namespace exitcode

// Limits of whole jobs, as ceilings over the walks' own: a read-back, a save with up to three
// line settings followed, a search that waits up to a minute of silence, a connect.
inline constexpr int kReadLimitMs = 15'000;
inline constexpr int kSaveLimitMs = 120'000;
inline constexpr int kSearchLimitMs = 90'000;
inline constexpr int kConnectLimitMs = 30'000;
inline constexpr int kLinkWaitMs = 10'000;
inline constexpr int kCancelLimitMs = 200;

// Ticks of 10 ms for a time in milliseconds, rounded up.
int32_t ticksFor(int ms);

// How a job finds and talks to its modem, as the shell was asked.
struct JobOptions {
    std::optional<uint32_t> baud;
    std::optional<uint8_t> parity;   // 0 none, 1 odd, 2 even
    std::optional<uint8_t> stopBits; // 0 one, 1 two (the modem's own numbering)
    int timeoutMs = 2000;            // per command, counted in silence
    bool timeoutGiven = false;       // ... and then also each probe try's wait
    bool paced = false;              // the window's fixed pauses, tick for tick
    bool fix = false;                // find: switch echo and result codes back on
};

// The line settings the options ask for, at `rate`.
LineSettings lineSettings(const JobOptions& options, uint32_t rate);
// The speeds a probe tries: the one asked for, or the usual one, the probe's fallbacks and, for
// a rescue, every other speed.
std::vector<uint32_t> probeSpeeds(const JobOptions& o, bool everySpeed);
// Every speed, then both stop-bit settings, then the three parities (as far as the options leave
// them open).
std::vector<LineSettings> everyFraming(const JobOptions& o);
ProbePlan probePlan(const JobOptions& o, const std::vector<LineSettings>& tries);
// How long a probe may run at most, late answers asked again included.
int probeLimitMs(const ProbePlan& plan);
// Keys in the order the save walk sends their settings.
std::vector<Key> keysInSendOrder(const std::vector<Key>& keys);

// Which of `keys` differ between `a` and `b`, in the order the save sends them.
std::vector<Key> differingKeys(const ModemSettings& a, const ModemSettings& b,
                               const std::vector<Key>& keys);
std::vector<std::string> keyNames(const std::vector<Key>& keys);

// How far a save that stopped short came, per setting it was to change.
struct SaveSorting {
    std::vector<std::string> confirmed;   // the modem dealt with it
    std::vector<std::string> unconfirmed; // sent, no answer
    std::vector<std::string> notSent;
};
SaveSorting sortBySaveProgress(const std::vector<Key>& keys, const SaveProgress& progress);

// What a connect changes, as read before it: the bond, auto-connect, and result codes when the
// tool switched them on for the walk's confirmation.
std::vector<std::string> connectChanges(const ModemSettings& before, const std::wstring& plain,
                                        bool codesSwitched);
// How long a connect waits for its link, and how it polls: ten seconds unless a timeout was
// given; the modem is given up to a second to answer each poll.
int linkWaitMs(const JobOptions& o);
LinkWaitPlan linkWaitPlan(const JobOptions& o);
