#pragma once
// Points VANTORELL_LOCK_DIR at a private temporary folder for the life of the object, so the
// lock files a test makes or plants are its own.

#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class ScopedLockFolder {
public:
    ScopedLockFolder() {
        if (const char* old = std::getenv("VANTORELL_LOCK_DIR")) {
            old_ = old;
        }
        ::setenv("VANTORELL_LOCK_DIR", dir_.str().c_str(), 1);
    }
    ~ScopedLockFolder() {
        if (old_) {
            ::setenv("VANTORELL_LOCK_DIR", old_->c_str(), 1);
        } else {
            ::unsetenv("VANTORELL_LOCK_DIR");
        }
    }
    ScopedLockFolder(const ScopedLockFolder&) = delete;
    ScopedLockFolder& operator=(const ScopedLockFolder&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};
