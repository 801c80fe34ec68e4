#pragma once
// What a probe's reply says about the modem behind a line. A modem echoing commands answers
// "AT" with "AT"; one with echo off but result codes on answers "OK"; one with both off stays
// silent to "AT" and is only heard when asked for data (its address). The window's Port Open
// and the command-line rescue share these rules.

#include <string_view>

enum class ProbeReply {
    Silent,  // nothing a modem would send
    Echo,    // the command came back: echo on
    Ok,      // "OK" without the echo: echo off, result codes on
    Address, // an address line to the data request: echo and result codes off
};

inline constexpr std::string_view kProbeAttention = "AT\r";
inline constexpr std::string_view kProbeAddress = "ATB?\r";

// The reply to kProbeAttention. Leading line ends are skipped; a reply may be cut short.
ProbeReply attentionReply(std::string_view reply);

// The reply to kProbeAddress from a modem that neither echoes nor sends result codes: an
// address "hhhh-hh-hhhhhh" (hexadecimal digits) at the start of a line.
ProbeReply addressReply(std::string_view reply);
