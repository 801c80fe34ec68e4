#pragma once
// Points XDG_RUNTIME_DIR at a private temporary folder for the life of the object, so the
// ports folder a test registers COM names in is its own.
//
// Windows has no ports folder and a test cannot make COM names there: the names a test
// registers are the only ones the port lists show for the life of the object (page tests).

#include "tests/support/temp_dir.h"

#include "platform/device_map.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#ifdef _WIN32
#include "pages/common/port_list.h"

#include <map>

class ScopedRuntimeDir {
public:
    ScopedRuntimeDir() {
        setPortSource([this] {
            std::vector<device_map::PortName> ports;
            for (const auto& [number, port] : names_) {
                ports.push_back(port);
            }
            return ports;
        });
    }
    ~ScopedRuntimeDir() { setPortSource({}); }
    ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
    ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

    // Const as on Linux, where the names live outside the object.
    void link(const std::string& name, const std::string& device) const {
        const int number = device_map::comNumber(name).value();
        names_[number] = {number, name, device, true};
    }
    void unlink(const std::string& name) const {
        names_.erase(device_map::comNumber(name).value());
    }

private:
    mutable std::map<int, device_map::PortName> names_;
};
#else
class ScopedRuntimeDir {
public:
    ScopedRuntimeDir() {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            old_ = old;
        }
        ::setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1);
        ports_ = device_map::ensurePortsFolder();
    }
    ~ScopedRuntimeDir() {
        if (old_) {
            ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
    ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;

    const std::string& ports() const { return ports_; }
    // Registers a COM name for a device, as the simulated modem or a user would.
    void link(const std::string& name, const std::string& device) const {
        std::filesystem::create_symlink(device, std::filesystem::path(ports_) / name);
    }
    void unlink(const std::string& name) const {
        std::filesystem::remove(std::filesystem::path(ports_) / name);
    }

private:
    TempDir dir_;
    std::string ports_;
    std::optional<std::string> old_;
};
#endif
