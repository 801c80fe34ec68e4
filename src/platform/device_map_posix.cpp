/*
 * Builds a table from COM numbers to devices in passes of falling priority: links in the ports
 * folder, fixed numbers by kernel name family, then a pool. listPorts() runs the passes over one
 * map keyed by number, so a number claimed earlier is not overwritten later and the result comes
 * out sorted. Device numbers, not paths, show whether a linked device turns up again under sysfs.
 * Only the pool keeps state between calls; a mutex guards it and each listing prunes it.
 * devicePath() makes a full listing too, so it can also hand out pool numbers.
 */
#include "platform/device_map.h"

#include "platform/ports_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace device_map {
namespace {

struct Family {
    std::string_view prefix;
    int base;
    int size;
};

// The ranges do not overlap, so two kernel names cannot get the same fixed number: ttyS ends at
// COM20 and ttyUSB begins at COM21.
constexpr std::array<Family, 5> kFamilies{{
    {"ttyS", 1, 20},
    {"ttyUSB", 21, 20},
    {"ttyACM", 41, 20},
    {"ttyAMA", 61, 10},
    {"ttymxc", 71, 10},
}};

constexpr int kPoolFirst = 81;
constexpr int kPoolLast = 99;

struct Candidate {
    std::string kernelName;
    std::string device;
};

// Numbers handed out from the pool, per sysfs root and kernel name, while the device is present.
std::mutex poolMutex;
std::map<std::string, int> poolNumbers;

// stat() follows links, so a "COM<n>" link passes only when its final target is a character
// device; a dangling one gives nothing. The returned number is equal for every path to the same
// device.
std::optional<dev_t> charDevice(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return std::nullopt;
    }
    return st.st_rdev;
}

// A sysfs attribute's first line. Read plainly: a stream would set up the C++ locales, which
// nothing else in the window's start-up needs.
std::string readFirstLine(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::array<char, 256> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    const std::string_view text(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
    return std::string(text.substr(0, text.find('\n')));
}

// A tty with a driver behind it; 8250-style ports that found no UART report type 0.
bool realSerialDevice(const fs::path& entry, std::string_view kernelName) {
    std::error_code ec;
    if (!fs::exists(entry / "device" / "driver", ec)) {
        return false;
    }
    if (kernelName.substr(0, 4) == "ttyS" && fs::exists(entry / "type", ec)) {
        // A type that cannot be read comes back as empty text, which is not "0", so the port is
        // kept.
        return readFirstLine(entry / "type") != "0";
    }
    return true;
}

std::map<int, PortName> registeredNames(const std::string& folder) {
    std::map<int, PortName> names;
    std::error_code ec;
    if (folder.empty()) {
        return names;
    }
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        const auto n = comNumber(file);
        // comNumber() accepts any case, but only the exact spelling registers: "com5" is skipped,
        // so "com5" and "COM5" side by side cannot compete for one number.
        if (!n || file != "COM" + std::to_string(*n) || !charDevice(entry.path().string())) {
            continue;
        }
        const fs::path target = fs::canonical(entry.path(), ec);
        if (ec) {
            continue;
        }
        names[*n] = PortName{*n, file, target.string(), true};
    }
    return names;
}

std::vector<Candidate> systemDevices(const Sources& sources, const std::set<dev_t>& taken) {
    std::vector<Candidate> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sources.sysClassTty, ec)) {
        const std::string name = entry.path().filename().string();
        if (!realSerialDevice(entry.path(), name)) {
            continue;
        }
        const std::string device = sources.dev + "/" + name;
        const auto rdev = charDevice(device);
        if (rdev && taken.count(*rdev) == 0) {
            found.push_back({name, device});
        }
    }
    // Directory order is unspecified; sorting makes the outcome repeatable when several devices
    // compete for pool slots.
    std::sort(found.begin(), found.end(),
              [](const Candidate& a, const Candidate& b) { return a.kernelName < b.kernelName; });
    return found;
}

// FNV-1a, written out so that a name gives the same start slot in every run, which std::hash does
// not promise.
uint32_t nameHash(std::string_view text) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return h;
}

// Pool numbers: a device keeps the one it got while it stays present; a newcomer starts at a
// slot chosen by its name and takes the next free one.
void assignFromPool(const Sources& sources, const std::vector<Candidate>& pending,
                    std::map<int, PortName>& names) {
    const std::lock_guard lock(poolMutex);
    const std::string root = sources.sysClassTty + "/";
    std::set<std::string> present;
    for (const auto& c : pending) {
        present.insert(root + c.kernelName);
    }
    // Forgets devices no longer waiting for a pool number, but only under this sysfs root; entries
    // of another root stay untouched.
    std::erase_if(poolNumbers, [&](const auto& kv) {
        return kv.first.compare(0, root.size(), root) == 0 && present.count(kv.first) == 0;
    });
    std::vector<const Candidate*> newcomers;
    for (const auto& c : pending) {
        const auto it = poolNumbers.find(root + c.kernelName);
        // A registered name may have claimed the remembered number since; the device then gets a
        // new one like any newcomer.
        if (it != poolNumbers.end() && names.count(it->second) == 0) {
            names[it->second] = PortName{it->second, "", c.device, false};
        } else {
            newcomers.push_back(&c);
        }
    }
    constexpr int slots = kPoolLast - kPoolFirst + 1;
    // Newcomers come after all kept numbers are entered, so they cannot take a slot that a present
    // device already holds.
    for (const Candidate* c : newcomers) {
        const int start = static_cast<int>(nameHash(c->kernelName) % slots);
        for (int i = 0; i < slots; ++i) {
            // Wraps round the 19 slots: a start of 17 tries COM98, COM99, then COM81. When all are
            // taken the device gets no name and is not listed.
            const int n = kPoolFirst + (start + i) % slots;
            if (names.count(n) == 0) {
                names[n] = PortName{n, "", c->device, false};
                poolNumbers[root + c->kernelName] = n;
                break;
            }
        }
    }
}

} // namespace

std::string portsFolder() {
    return portsFolderDistrust().empty() ? ports_folder::standardFolder() : std::string();
}

std::string portsFolderDistrust() {
    const std::string why =
        ports_folder::remedy(ports_folder::examine(ports_folder::standardFolder()));
    return why.empty() ? why : "the ports folder is not used: " + why;
}

std::string ensurePortsFolder() {
    const std::string folder = ports_folder::standardFolder();
    ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const std::string ports = portsFolder();
    struct stat st {};
    // portsFolder() also gives a path for a folder that is merely absent, so stat() is what shows
    // that the creation worked.
    if (ports.empty() || stat(ports.c_str(), &st) != 0) {
        return {};
    }
    return ports;
}

Sources systemSources() {
    Sources s;
    s.ports = portsFolder();
    return s;
}

std::optional<int> automaticNumber(std::string_view kernelName) {
    for (const Family& f : kFamilies) {
        if (kernelName.substr(0, f.prefix.size()) != f.prefix) {
            continue;
        }
        const std::string_view digits = kernelName.substr(f.prefix.size());
        // At most three digits keeps std::stoi() in range, and a leading zero is refused.
        if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const int k = std::stoi(std::string(digits));
        // ttyUSB19 gives COM40; ttyUSB20 is past its block, gets no fixed number and goes to the
        // pool.
        if (k < f.size) {
            return f.base + k;
        }
    }
    return std::nullopt;
}

bool devicePresent(const std::string& device) {
    std::error_code ec;
    return fs::exists(device, ec);
}

std::vector<PortName> listPorts(const Sources& sources) {
    std::map<int, PortName> names = registeredNames(sources.ports);
    std::set<dev_t> taken;
    // Must run before systemDevices(), or a device with a registered name would be listed a second
    // time under an automatic one.
    for (const auto& [n, p] : names) {
        if (const auto rdev = charDevice(p.device)) {
            taken.insert(*rdev);
        }
    }
    std::vector<Candidate> pending;
    for (const Candidate& c : systemDevices(sources, taken)) {
        const auto n = automaticNumber(c.kernelName);
        if (n && names.count(*n) == 0) {
            names[*n] = PortName{*n, "", c.device, false};
        } else {
            pending.push_back(c);
        }
    }
    // Comes last, when all registered and fixed numbers are known and the pool can avoid them.
    assignFromPool(sources, pending, names);

    std::vector<PortName> out;
    out.reserve(names.size());
    for (auto& [n, p] : names) {
        // The automatic passes left the name empty; it is filled in here from the key for all
        // entries alike.
        p.name = "COM" + std::to_string(n);
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<std::string> devicePath(std::string_view name, const Sources& sources) {
    const auto n = comNumber(name);
    if (!n) {
        return std::nullopt;
    }
    // Searches the same listing the user is shown, so a name opens the device it is listed with.
    for (const PortName& p : listPorts(sources)) {
        if (p.number == *n) {
            return p.device;
        }
    }
    return std::nullopt;
}

} // namespace device_map
