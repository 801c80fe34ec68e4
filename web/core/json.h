#pragma once
// The little JSON the page and the engine exchange: objects written field by field, and flat
// objects of strings read back (a job's settings). Nothing else is needed on either side.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// A JSON string literal of UTF-8 text; bytes that are not UTF-8 are written as \u00XX, so the
// page sees them as the Latin-1 characters the engine takes them for.
std::string quoted(std::string_view text);

// Builds one object: add() in order, then text().
class Object {
public:
    Object& add(std::string_view key, std::string_view text);
    Object& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
    Object& add(std::string_view key, bool value);
    Object& add(std::string_view key, long long number);
    Object& add(std::string_view key, int number) {
        return add(key, static_cast<long long>(number));
    }
    Object& add(std::string_view key, unsigned number) {
        return add(key, static_cast<long long>(number));
    }
    Object& add(std::string_view key, const std::vector<std::string>& texts);
    // A value already written as JSON (an object, an array, null).
    Object& raw(std::string_view key, std::string_view json);
    std::string text() const { return body_ + "}"; }

private:
    void key(std::string_view key);
    std::string body_ = "{";
};

std::string array(const std::vector<std::string>& jsonValues);

// A flat object whose values are all strings, as a map; nothing when the text is anything else.
std::optional<std::map<std::string, std::string>> flatStrings(std::string_view text);

} // namespace json
