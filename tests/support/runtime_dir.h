#pragma once
// Points XDG_RUNTIME_DIR at a private temporary folder for the life of the object, so the
// ports folder a test registers COM names in is its own.

#include "tests/support/temp_dir.h"

#include "platform/device_map.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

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
