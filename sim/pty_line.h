#pragma once
// The line settings the computer's side has set on a pseudo-terminal, read from the master.

#include "sim/sim_types.h"

#include <optional>

namespace sim {

// Speed, data bits and stop bits as the slave side last set them. Parity stays empty: the
// pty driver clears the parity flag, so it cannot be seen. Nothing when the call fails.
std::optional<LineSettings> readPtyLine(int masterFd);

} // namespace sim
