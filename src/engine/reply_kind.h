#pragma once
// What came back on a line after a request, as someone looking for a fault would name it: the
// sort of bytes tell a wrong speed from a modem with its echo or result codes off, or from a
// linked modem passing another side's requests through.

#include <string>
#include <string_view>

enum class ReplyKind {
    Silence,      // nothing at all
    NotText,      // bytes no modem sends as text: a wrong speed or parity, or line noise
    Echo,         // the request came back and nothing else: echo on, result codes off
    Ok,           // "OK" without the request: echo off, result codes on
    EchoOk,       // both: echo and result codes on
    Error,        // "ERROR": the modem heard a line it did not take
    Address,      // an address line (the answer to the address request)
    Listing,      // lines of a settings listing
    CommandLines, // command lines other than the request: another modem's, through a link
    OtherText,    // text, but nothing this modem says
};

// `sent` is the request as sent (its CR included or not); `bytes` everything heard after it.
ReplyKind classifyReply(std::string_view sent, std::string_view bytes);

// "silence", "bytes that are not text", "echo without OK", ...
const char* replyKindText(ReplyKind kind);

// "41 54 0D 0A", at most `most` bytes, then " ..." when there were more.
std::string hexBytes(std::string_view bytes, size_t most);
