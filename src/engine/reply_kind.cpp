/*
 * Names the kind of reply by splitting the bytes into lines, taking off a leading echo of the
 * request and noting which known forms the remaining lines have. Several forms may occur together,
 * so a fixed order of tests picks the one reported. Two helpers turn the kind and the raw bytes
 * into readable text.
 */
#include "engine/reply_kind.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

bool isText(unsigned char c) {
    return (c >= 0x20 && c < 0x7f) || c == '\r' || c == '\n' || c == '\t';
}

// Empty lines are dropped, so CR, LF and CR LF all separate alike: "AT\r\r\nOK\r\n" gives "AT" and
// "OK". The views point into `bytes` and are valid only as long as it is.
std::vector<std::string_view> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        if (end > begin) {
            lines.push_back(bytes.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return lines;
}

// Ignores case, so a request typed in small letters still matches an echo in capitals. The casts
// matter: toupper() is undefined for negative char values.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The whole line must be the address; one character more or less and it is not.
bool isAddress(std::string_view line) {
    constexpr std::string_view kShape = "hhhh-hh-hhhhhh";
    if (line.size() != kShape.size()) {
        return false;
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (kShape[i] == '-' ? c != '-' : std::isxdigit(c) == 0) {
            return false;
        }
    }
    return true;
}

bool startsWithAt(std::string_view line) {
    return line.size() >= 2 && std::toupper(static_cast<unsigned char>(line[0])) == 'A' &&
           std::toupper(static_cast<unsigned char>(line[1])) == 'T';
}

// "ATC=1, flow control on": a command letter, its value and what it means.
bool isListingItem(std::string_view line) {
    // The length test comes first, as it makes the indexing of line[2] and line[3] valid.
    return line.size() > 5 && line.substr(0, 2) == "AT" &&
           std::isupper(static_cast<unsigned char>(line[2])) != 0 && line[3] == '=' &&
           line.find(", ") != std::string_view::npos;
}

} // namespace

ReplyKind classifyReply(std::string_view sent, std::string_view bytes) {
    if (bytes.empty()) {
        return ReplyKind::Silence;
    }
    // A single byte outside printable ASCII, CR, LF and tab decides the whole reply, however
    // readable the rest is.
    for (const char c : bytes) {
        if (!isText(static_cast<unsigned char>(c))) {
            return ReplyKind::NotText;
        }
    }
    // The lines compared below carry no line ends, so the request must lose its own.
    while (!sent.empty() && (sent.back() == '\r' || sent.back() == '\n')) {
        sent.remove_suffix(1);
    }
    std::vector<std::string_view> lines = linesOf(bytes);
    // Only the first line can be the echo. The same text on a later line counts as a command line.
    const bool echo = !lines.empty() && sameLetters(lines.front(), sent);
    if (echo) {
        lines.erase(lines.begin());
    }
    bool ok = false;
    bool error = false;
    bool address = false;
    bool listing = false;
    bool commands = false;
    bool other = false;
    for (const std::string_view line : lines) {
        ok = ok || line == "OK";
        error = error || line == "ERROR";
        address = address || isAddress(line);
        listing = listing || isListingItem(line) || line == "Ready.";
        commands = commands || (startsWithAt(line) && !isListingItem(line));
        other = other || !(line == "OK" || line == "ERROR" || isAddress(line) ||
                           isListingItem(line) || line == "Ready." || startsWithAt(line));
    }
    // The order decides mixed replies: an address followed by "OK" is Address, and "OK" beside an
    // unknown line is OtherText. For the request "AT\r", the reply "AT\r\r\nOK\r\n" sets only echo
    // and ok, giving EchoOk.
    if (error) {
        return ReplyKind::Error;
    }
    if (listing) {
        return ReplyKind::Listing;
    }
    if (address) {
        return ReplyKind::Address;
    }
    if (commands) {
        return ReplyKind::CommandLines;
    }
    if (other) {
        return ReplyKind::OtherText;
    }
    if (ok) {
        return echo ? ReplyKind::EchoOk : ReplyKind::Ok;
    }
    // Without an echo, only a reply made up of nothing but line ends gets here.
    return echo ? ReplyKind::Echo : ReplyKind::OtherText;
}

const char* replyKindText(ReplyKind kind) {
    switch (kind) {
    case ReplyKind::Silence: return "silence";
    case ReplyKind::NotText: return "bytes that are not text";
    case ReplyKind::Echo: return "echo without OK";
    case ReplyKind::Ok: return "OK without echo";
    case ReplyKind::EchoOk: return "echo and OK";
    case ReplyKind::Error: return "ERROR";
    case ReplyKind::Address: return "an address";
    case ReplyKind::Listing: return "a settings listing";
    case ReplyKind::CommandLines: return "another modem's command lines";
    case ReplyKind::OtherText: return "text this modem does not send";
    }
    return "?";
}

std::string hexBytes(std::string_view bytes, size_t most) {
    std::string out;
    for (size_t i = 0; i < bytes.size() && i < most; ++i) {
        // Room for two digits and the terminating 0. The cast below keeps it at two: a negative
        // char would print as FFFFFFxx where int has 32 bits.
        char two[4];
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(bytes[i]));
        out += (out.empty() ? "" : " ") + std::string(two);
    }
    if (bytes.size() > most) {
        out += " ...";
    }
    return out;
}
