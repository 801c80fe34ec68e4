#pragma once
// What a modem session needs of its port besides writing: other line settings (a probe trying
// speeds, a line-setting change followed) and a way to let written bytes leave before that.

#include "protocol/byte_pipe.h"
#include "protocol/line_settings.h"

#include <string>

class SessionLine : public BytePipe {
public:
    // Empty, or why the port cannot take these settings.
    virtual std::string reconfigure(const LineSettings& settings) = 0;
    virtual const LineSettings& settings() const = 0;
    // Waits (bounded) until what was written has left the port.
    virtual void drainOutput() = 0;
    // Drops what waits to be read.
    virtual void purgeInput() = 0;
};
