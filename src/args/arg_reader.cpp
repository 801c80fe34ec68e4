/*
 * Turns command-line words into options, values and range-checked numbers. Reader::option() splits
 * off what follows '=' and holds it in attached_; value() hands that over first, else takes the
 * next word. A caller runs option(), then value(), number() or decimal() if the option takes one,
 * then finish(), which throws while a value is still held.
 */
#include "args/arg_reader.h"

#include <charconv>
#include <system_error>
#include <utility>

namespace args {
namespace {

template <class Number>
std::optional<Number> within(std::string_view text, Number low, Number high) {
    Number n{};
    const char* end = text.data() + text.size();
    // from_chars stops at the first character it cannot use, so "12x" leaves r.ptr before end and
    // is refused, as are a leading space or '+'.
    const auto r = std::from_chars(text.data(), end, n);
    // Written so that a decimal NaN is outside every range.
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !(n >= low) || n > high) {
        return std::nullopt;
    }
    return n;
}

template <class Number>
std::string written(Number n) {
    // 32 characters hold the longest int64_t (20) and the longest shortest-form double (24), so
    // to_chars cannot run out of room.
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, r.ptr);
}

template <class Number>
Number inRange(const std::string& option, std::string_view text, Number low, Number high,
               std::string_view what) {
    if (const auto n = within(text, low, high)) {
        return *n;
    }
    throw Error{option + ": '" + std::string(text) + "' is not " + std::string(what) + " from " +
                written(low) + " to " + written(high)};
}

} // namespace

Error unknownOption(const std::string& option) {
    return {"unknown option '" + option + "' (see --help)"};
}

std::optional<int64_t> wholeNumber(std::string_view text, int64_t low, int64_t high) {
    return within(text, low, high);
}

int64_t numberIn(const std::string& option, std::string_view text, int64_t low, int64_t high,
                 std::string_view what) {
    return inRange(option, text, low, high, what);
}

double decimalIn(const std::string& option, std::string_view text, double low, double high,
                 std::string_view what) {
    return inRange(option, text, low, high, what);
}

std::string Reader::option(std::string word) {
    // Only the first '=' splits: "--name=a=b" gives "--name" and holds "a=b", while "--name="
    // holds an empty value, which still counts as given.
    if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
        attached_ = word.substr(eq + 1);
        word.resize(eq);
    }
    return word;
}

std::string Reader::value(const std::string& option) {
    if (attached_) {
        return *std::exchange(attached_, std::nullopt);
    }
    if (done()) {
        throw Error{option + " needs a value"};
    }
    return words_[next_++];
}

int64_t Reader::number(const std::string& option, int64_t low, int64_t high,
                       std::string_view what) {
    return numberIn(option, value(option), low, high, what);
}

double Reader::decimal(const std::string& option, double low, double high, std::string_view what) {
    return decimalIn(option, value(option), low, high, what);
}

void Reader::finish(const std::string& option) {
    if (attached_) {
        throw Error{option + " takes no value"};
    }
}

} // namespace args
