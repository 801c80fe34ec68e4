/*
 * Turns the modem's replies into settings and strings. parseListing() scans for "AT", looks up the
 * letter's row in the settings schema and lets item() store the value and say how far to move on.
 * Reads go through Reader, whose at() yields 0 beyond the text, so looking a few characters ahead
 * needs no length check. The last two functions cut single lines out of received text.
 */
#include "engine/reply_parsers.h"

#include "engine/settings_schema.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <algorithm>

namespace {

constexpr char kCarriageReturn = 0x0D;
constexpr size_t kAddressReplyMax = 20;
// "ATS=": whether a link is up. Listed by the modem, but no setting: never sent.
constexpr char kLinkLetter = 'S';

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    uint8_t at(size_t position) const {
        return position < text_.size() ? static_cast<uint8_t>(text_[position]) : 0;
    }
    // At most count characters from start, ending at the first 0 byte.
    std::wstring textAt(size_t start, size_t count) const {
        size_t n = 0;
        while (n < count && at(start + n) != 0) {
            ++n;
        }
        return n == 0 ? std::wstring() : fromBytes(text_.substr(start, n));
    }

private:
    std::string_view text_;
};

// Reads the comma-ended item at p; returns how far the scan moves on.
size_t textItem(const Reader& r, size_t p, const SettingRow& limits, std::wstring& text) {
    // The search for the comma and the kept text have separate limits, so a long value is cut but
    // still skipped as far as it was searched. For "ATN=abc," length is 3 and the scan moves 8,
    // just past the comma, if the limits allow.
    size_t length = 0;
    while (length < limits.listingSearch && r.at(p + 4 + length) != ',') {
        ++length;
    }
    text = r.textAt(p + 4, std::min<size_t>(length, limits.listingKept));
    return 4 + length + 1;
}

// Reads the item of `row` at p; returns how far the scan moves on, 0 when it is no item.
size_t item(const Reader& r, size_t p, const SettingRow& row, ListingVariant variant,
            ModemSettings& record) {
    const uint8_t value = r.at(p + 4);
    switch (row.kind) {
    case SettingKind::Switch:
    case SettingKind::Choice:
        if (row.letterNeedsEquals && r.at(p + 3) != '=') {
            return 0;
        }
        // Stores the digit's value, not its character: '1' becomes 1.
        record.*row.byte = static_cast<uint8_t>(value - '0');
        return 5;
    case SettingKind::Baud:
        // The code is kept as received even when it is unknown; the index then keeps its earlier
        // value.
        record.*row.byte = value;
        if (auto index = baudIndexOfCode(value)) {
            record.*row.index = *index;
        }
        return 5;
    case SettingKind::Bond:
        // A bond address is taken by fixed width, not up to a comma; the extra 1 steps over the
        // character after it.
        record.*row.text = r.textAt(p + 4, row.listingKept);
        record.*row.sentText = withoutDashes(record.*row.text);
        return 4 + row.listingKept + 1;
    case SettingKind::Text: {
        const bool asName = variant == ListingVariant::MasterSide && row.key == Key::Pin;
        return textItem(r, p, asName ? rowOf(Key::Name) : row, record.*row.text);
    }
    }
    return 0;
}

} // namespace

void parseListing(std::string_view text, ListingVariant variant, ModemSettings& record,
                  size_t itemsEnd) {
    const Reader r(text);
    // Limits where an item may start. The reader still covers the whole text, so a value begun
    // before the end is read in full.
    const size_t end = std::min(itemsEnd, text.size());
    size_t p = 0;
    while (p < end) {
        if (r.at(p) != 'A' || r.at(p + 1) != 'T') {
            ++p;
            continue;
        }
        const char letter = static_cast<char>(r.at(p + 2));
        size_t step = 0;
        if (letter == kLinkLetter) {
            record.atS = static_cast<uint8_t>(r.at(p + 4) - '0');
            step = 5;
        } else if (const SettingRow* row = rowOfLetter(letter)) {
            step = item(r, p, *row, variant, record);
        }
        // An unknown letter or a rejected item leaves step at 0; moving on by one keeps the loop
        // from standing still.
        p += step == 0 ? 1 : step;
    }
}

std::wstring parseAddress(std::string_view text) {
    const Reader r(text);
    size_t length = 0;
    // A 0 byte, which at() also gives at the end of the text, stops the count as a carriage return
    // does.
    while (length < kAddressReplyMax && r.at(length) != kCarriageReturn && r.at(length) != 0) {
        ++length;
    }
    return r.textAt(0, length);
}

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view lastLine(std::string_view text) {
    // Taking off the final line feed first makes rfind() find the one before the last line:
    // "a\r\nb\r\n" gives "b".
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    const auto start = text.rfind('\n');
    return withoutLineEnd(start == std::string_view::npos ? text : text.substr(start + 1));
}
