#pragma once
// The command lines of vantorell-cli and vantorell-sim share one shape: "--name VALUE" or
// "--name=VALUE", flags that take no value, whole numbers within a range. A mistake is thrown as
// an Error holding the text the user is shown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace args {

struct Error {
    std::string text;
};

// "unknown option 'OPTION' (see --help)"
Error unknownOption(const std::string& option);

// TEXT as a whole number from `low` to `high`, digits alone (a '-' before them for a negative
// one); nothing when it is anything else.
std::optional<int64_t> wholeNumber(std::string_view text, int64_t low, int64_t high);
// The whole number OPTION was given as TEXT; else the error "OPTION: 'TEXT' is not WHAT from
// LOW to HIGH".
int64_t numberIn(const std::string& option, std::string_view text, int64_t low, int64_t high,
                 std::string_view what = "a number");
// The same for a decimal number ("0.5", "2").
double decimalIn(const std::string& option, std::string_view text, double low, double high,
                 std::string_view what = "a number");

class Reader {
public:
    explicit Reader(const std::vector<std::string>& words) : words_(words) {}

    bool done() const { return next_ >= words_.size(); }
    // The next word as it was typed; not when done().
    std::string word() { return words_[next_++]; }
    // An option as typed: "--name=VALUE" gives "--name", and VALUE is held for value().
    std::string option(std::string word);
    // The value of `option`: what followed its '=', else the next word.
    std::string value(const std::string& option);
    // value() as a number within a range (numberIn, decimalIn).
    int64_t number(const std::string& option, int64_t low, int64_t high,
                   std::string_view what = "a number");
    double decimal(const std::string& option, double low, double high,
                   std::string_view what = "a number");
    // Once `option` is handled: a value after its '=' that it did not take is a mistake.
    void finish(const std::string& option);

private:
    const std::vector<std::string>& words_;
    size_t next_ = 0;
    std::optional<std::string> attached_;
};

} // namespace args
