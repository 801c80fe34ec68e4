/*
 * Turns the options of a job into plans and sorts the outcome of a save, without touching a port.
 * Speeds and framings are expanded into a list of tries, the list becomes a probe plan, and the
 * plan yields the time limit of the whole probe. For saves, keys are put in the save walk's order,
 * compared between two sets of settings and grouped by how far the walk came. The functions keep
 * no state between calls.
 */
#include "station/job_rules.h"

#include "engine/codes.h"
#include "engine/walk.h"
#include "protocol/baud.h"

#include <algorithm>

namespace {

// A late answer is asked again, at most a few times, each up to a few seconds.
constexpr int kConfirmLimitMs = 10'000;

template <class T>
std::vector<T> oneOrAll(const std::optional<T>& given, std::vector<T> all) {
    return given ? std::vector<T>{*given} : all;
}

bool has(const std::vector<Field>& fields, Field f) {
    return std::find(fields.begin(), fields.end(), f) != fields.end();
}

} // namespace

// Adding 9 before the integer division rounds up, so a wait never comes out shorter than asked: 10
// ms gives 1 tick, 11 ms gives 2.
int32_t ticksFor(int ms) {
    return static_cast<int32_t>((ms + 9) / 10);
}

LineSettings lineSettings(const JobOptions& options, uint32_t rate) {
    LineSettings line;
    line.baudRate = rate;
    line.parity = options.parity.value_or(0);
    // The option counts 0 for one stop bit and 1 for two, while LineSettings uses 0 and 2, so the
    // value must be mapped, not copied.
    line.stopBits = options.stopBits.value_or(0) == 1 ? 2 : 0;
    return line;
}

std::vector<uint32_t> probeSpeeds(const JobOptions& o, bool everySpeed) {
    if (o.baud) {
        return {*o.baud};
    }
    // The usual speed goes first and `add` keeps the first place of a repeated rate, so no speed
    // is tried twice.
    std::vector<uint32_t> speeds{kBaudList[kDefaultBaudIndex].rate};
    const auto add = [&](uint32_t r) {
        if (std::find(speeds.begin(), speeds.end(), r) == speeds.end()) {
            speeds.push_back(r);
        }
    };
    for (const uint32_t r : kProbeRates) {
        add(r);
    }
    if (everySpeed) {
        for (const auto& e : kBaudList) {
            add(e.rate);
        }
    }
    return speeds;
}

std::vector<LineSettings> everyFraming(const JobOptions& o) {
    std::vector<LineSettings> tries;
    for (const uint32_t rate : probeSpeeds(o, true)) {
        for (const uint8_t stop : oneOrAll<uint8_t>(o.stopBits, {0, 1})) {
            for (const uint8_t parity : oneOrAll<uint8_t>(o.parity, {0, 1, 2})) {
                LineSettings settings;
                settings.baudRate = rate;
                settings.stopBits = stop == 1 ? 2 : 0;
                settings.parity = parity;
                tries.push_back(settings);
            }
        }
    }
    return tries;
}

ProbePlan probePlan(const JobOptions& o, const std::vector<LineSettings>& tries) {
    ProbePlan plan;
    plan.tries = tries;
    plan.confirmLate = true;
    // Without either option the plan keeps its own default limit.
    if (o.baud || o.timeoutGiven) {
        plan.limit = ticksFor(o.timeoutMs); // one speed, or a slow modem: the patience asked
    }
    return plan;
}

int probeLimitMs(const ProbePlan& plan) {
    int ms = 1000 + kConfirmLimitMs;
    for (const LineSettings& t : plan.tries) {
        // Two waits per try, each with 2 spare ticks, in ms: a limit of 200 ticks, if the rate
        // needs no more, adds 2 * 202 * 10 = 4040 ms.
        ms += 2 * (std::max(plan.limit, probeTryTicks(t.baudRate)) + 2) * 10;
    }
    return ms;
}

// The walk's entries drive the outer loop, so the caller's order is lost, duplicates collapse, and
// a key whose field the save walk lacks is dropped.
std::vector<Key> keysInSendOrder(const std::vector<Key>& keys) {
    std::vector<Key> ordered;
    for (const Entry& entry : walks::kSave.entries) {
        for (const Key key : keys) {
            if (fieldOf(key) == entry.field &&
                std::find(ordered.begin(), ordered.end(), key) == ordered.end()) {
                ordered.push_back(key);
            }
        }
    }
    return ordered;
}

std::vector<Key> differingKeys(const ModemSettings& a, const ModemSettings& b,
                               const std::vector<Key>& keys) {
    std::vector<Key> differing;
    for (const Key key : keysInSendOrder(keys)) {
        if (!sameValue(key, a, b)) {
            differing.push_back(key);
        }
    }
    return differing;
}

std::vector<std::string> keyNames(const std::vector<Key>& keys) {
    std::vector<std::string> names;
    for (const Key key : keys) {
        names.emplace_back(keyName(key));
    }
    return names;
}

SaveSorting sortBySaveProgress(const std::vector<Key>& keys, const SaveProgress& progress) {
    SaveSorting sorting;
    for (const Key key : keys) {
        const Field field = fieldOf(key);
        // Answered is tested before sent, so a field found in both lists counts as confirmed.
        auto& list = has(progress.answered, field) ? sorting.confirmed
                     : has(progress.sent, field)   ? sorting.unconfirmed
                                                   : sorting.notSent;
        list.emplace_back(keyName(key));
    }
    return sorting;
}

std::vector<std::string> connectChanges(const ModemSettings& before, const std::wstring& plain,
                                        bool codesSwitched) {
    std::vector<std::string> changed;
    // Only the stored bond is normalised here; `plain` must already be in the form plainAddress
    // returns.
    if (plainAddress(before.bondAddress) != plain) {
        changed.emplace_back("bond");
    }
    if (!holds(before.atO, AutoConnect::On)) {
        changed.emplace_back("auto_connect");
    }
    if (codesSwitched) {
        changed.emplace_back("result_codes");
    }
    return changed;
}

int linkWaitMs(const JobOptions& o) {
    return o.timeoutGiven ? o.timeoutMs : kLinkWaitMs;
}

LinkWaitPlan linkWaitPlan(const JobOptions& o) {
    LinkWaitPlan plan;
    plan.limit = ticksFor(linkWaitMs(o));
    // The default 2000 ms is clamped to 1000, or 100 ticks, which makes the poll at least 120
    // ticks; polls thus stay further apart than the silence that ends an answer.
    plan.quiet = ticksFor(std::clamp(o.timeoutMs, 300, 1000));
    plan.poll = std::max(plan.poll, plan.quiet + 20);
    return plan;
}
