#pragma once
// Lines typed (or piped) into the program, read so that waiting for the next one never holds up
// the program's end: a wait also ends on an interrupt (see interrupts.h) and on a stop event
// that another thread signals.
//
// On Linux, poll on standard input, the interrupt event and the stop event; bytes are read as
// they come, so nothing is left waiting in a buffer that poll cannot see. On Windows, a reader
// thread blocks in ReadFile and hands lines over; the waiting side waits for them, the interrupt
// and the stop event together, and a reader still blocked at the program's end is left to it.

#include "platform/serial_device.h"

#include <memory>
#include <string>

class LineInput {
public:
    enum class Got { Line, End, Stopped };

    virtual ~LineInput() = default;
    // The next line without its line end (a carriage return before it is dropped too), End once
    // the input is over, Stopped on an interrupt or once stop is signalled.
    virtual Got next(std::string& line, const WakeEvent& stop) = 0;
};

// The program's standard input.
std::unique_ptr<LineInput> standardInput();

// Takes the first line out of what has been read, or at the end of input what is left of one;
// false while no whole line has come.
bool takeLine(std::string& pending, bool ended, std::string& line);

// The keys that end typed input on this system's console, for a hint to the user.
const char* endOfInputKeys();
