#pragma once
// The one thing the command machinery needs from a line: a way to write a command's bytes.
// Bytes coming back are pushed in by whoever reads the line (StepState::receive), or drained
// from a port's receive ring (ModemPort); a line that goes away is reported by that reader.

#include <cstdint>

class BytePipe {
public:
    virtual ~BytePipe() = default;
    // 1 when the line took the bytes (whether or not every byte went out), 0 when it is closed.
    virtual int write(const uint8_t* data, uint32_t count) = 0;
};
