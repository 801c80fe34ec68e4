#pragma once
// The modem's sending side of the serial line: queued texts leave one byte at a time at the
// pace of the line they were framed for. A reader sees a byte once its last stop bit is out.

#include "sim/sim_types.h"

#include <deque>
#include <optional>
#include <string>

namespace sim {

class Transmitter {
public:
    // Queues bytes that may start to leave at `ready`, framed with `line`. Bytes of a later
    // queue call never overtake earlier ones. Droppable bytes are withdrawn by dropPending().
    void queue(std::string bytes, Micros ready, const LineSettings& line, bool droppable = false);

    // Bytes whose transmission has ended by `now`. Those framed for a line that `reader` does
    // not agree with are lost, as they would be on a real line. A reader of nothing (a closed
    // port) just lets them go by.
    std::string take(Micros now, const std::optional<LineSettings>& reader);

    // Withdraws droppable texts that have not begun to leave.
    void dropPending();
    void clear();

    // When the next byte will have been sent; nothing when the queue is empty.
    std::optional<Micros> nextDue() const;
    bool idle() const { return chunks_.empty(); }

private:
    struct Chunk {
        std::string bytes;
        Micros ready;
        LineSettings line;
        bool droppable;
        size_t sent = 0;
    };
    Micros nextByteEnd(const Chunk& chunk) const;

    std::deque<Chunk> chunks_;
    Micros lineFreeAt_ = 0;
};

} // namespace sim
