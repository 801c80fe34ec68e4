#pragma once
// How lines arriving during a step are taken: the receive rule a step names.

#include <cstdint>

enum class Rule : uint8_t {
    None, // lines stay in the buffer
    Discard,
    EchoThenOk,
    Listing,
    CountReset,
    FirstReply,
    OkAndClear,
    Inquiry, // the link's own: search output, line by line
};
