/*
 * Paces queued texts over the line. take() uses up each byte whose end has passed, readable or
 * not, and lineFreeAt_ carries the line's occupation over to the next byte, across texts and
 * calls.
 */
#include "sim/transmitter.h"

#include <algorithm>

namespace sim {

void Transmitter::queue(std::string bytes, Micros ready, const LineSettings& line, bool droppable) {
    if (!bytes.empty()) {
        chunks_.push_back({std::move(bytes), ready, line, droppable});
    }
}

Micros Transmitter::nextByteEnd(const Chunk& chunk) const {
    // A byte starts once its text is ready and the line is free: ready at 1000, free at 1200 and
    // 87 per byte give 1287.
    return std::max(chunk.ready, lineFreeAt_) + byteTime(chunk.line);
}

std::string Transmitter::take(Micros now, const std::optional<LineSettings>& reader) {
    std::string out;
    while (!chunks_.empty()) {
        Chunk& chunk = chunks_.front();
        const Micros end = nextByteEnd(chunk);
        if (end > now) {
            break;
        }
        if (reader && lineAgrees(chunk.line, *reader)) {
            out += chunk.bytes[chunk.sent];
        }
        lineFreeAt_ = end;
        if (++chunk.sent == chunk.bytes.size()) {
            chunks_.pop_front();
        }
    }
    return out;
}

void Transmitter::dropPending() {
    // A text already begun stays, so the reader never gets half of it.
    std::erase_if(chunks_, [](const Chunk& c) { return c.droppable && c.sent == 0; });
}

void Transmitter::clear() {
    chunks_.clear();
}

std::optional<Micros> Transmitter::nextDue() const {
    if (chunks_.empty()) {
        return std::nullopt;
    }
    return nextByteEnd(chunks_.front());
}

} // namespace sim
