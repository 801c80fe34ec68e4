/*
 * Builds each unit's map of values from a table row or from nothing, then adds a numbered name and
 * a random PIN where the recipe asks for them. makeUnits drives the work: nameFromPattern walks
 * the pattern and hands an opening brace to placeholderAt, and the finished name is tried with
 * setValue. The first error ends the work and is returned in place of the list.
 */
#include "production/unit_values.h"

#include "station/settings_keys.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace {

struct Placeholder {
    size_t begin = 0;
    size_t end = 0; // past the closing brace
    int width = 0;
    char fill = ' ';
};

std::variant<Placeholder, std::string> placeholderAt(const std::string& pattern, size_t at) {
    const size_t close = pattern.find('}', at);
    // Without a closing brace the text stays empty and is refused below, just as '{}' is.
    const std::string inside =
        close == std::string::npos ? "" : pattern.substr(at + 1, close - at - 1);
    const auto bad = [&] {
        return "--name '" + pattern + "': a brace starts {n}, {n:5} or {n:05} (the unit number, " +
               "padded to so many places)";
    };
    if (inside == "n") {
        return Placeholder{at, close + 1, 0, ' '};
    }
    // One or two digits may follow "n:", so widths run up to 99. The lower size bound is needed
    // because all_of accepts an empty range, which '{n:}' would give.
    if (!inside.starts_with("n:") || inside.size() < 3 || inside.size() > 4 ||
        !std::all_of(inside.begin() + 2, inside.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return bad();
    }
    // In '{n:05}' the 0 is the fill and the 5 the width. '{n:0}' has no second digit, so its 0 is
    // read as the width and refused, as is '{n:00}'.
    const bool zeros = inside[2] == '0' && inside.size() == 4;
    const int width = std::stoi(inside.substr(zeros ? 3 : 2));
    if (width == 0) {
        return bad();
    }
    return Placeholder{at, close + 1, width, zeros ? '0' : ' '};
}

} // namespace

MadeName nameFromPattern(const std::string& pattern, int64_t n) {
    std::string name;
    bool numbered = false;
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] == '}') {
            return {{}, "--name '" + pattern + "': a '}' without its '{'"};
        }
        if (pattern[i] != '{') {
            name += pattern[i++];
            continue;
        }
        auto found = placeholderAt(pattern, i);
        if (auto* error = std::get_if<std::string>(&found)) {
            return {{}, *error};
        }
        const Placeholder& p = std::get<Placeholder>(found);
        std::string digits = std::to_string(n);
        // Padding only lengthens: with {n:05}, 42 becomes 00042 while 123456 stays whole.
        if (static_cast<int>(digits.size()) < p.width) {
            digits.insert(0, static_cast<size_t>(p.width) - digits.size(), p.fill);
        }
        name += digits;
        numbered = true;
        // Going on past the closing brace lets a pattern hold the number more than once.
        i = p.end;
    }
    if (!numbered) {
        return {{},
                "--name '" + pattern +
                    "': holds no {n}, so every unit would get the same name; a name for "
                    "all goes in the profile"};
    }
    return {name, {}};
}

std::string randomPin() {
    // The kernel's source: PINs must not follow from the time or from each other.
    static std::random_device source;
    // A leading zero is as likely as any other digit, so the PIN is kept as text: 0042 must not
    // shrink to 42.
    std::uniform_int_distribution<int> digit(0, 9);
    std::string pin;
    for (int i = 0; i < 4; ++i) {
        pin += static_cast<char>('0' + digit(source));
    }
    return pin;
}

std::variant<std::vector<UnitSettings>, std::string>
makeUnits(const UnitsTable* table, int64_t count, const UnitRecipe& recipe) {
    const auto tableHas = [&](Key key) {
        return table != nullptr &&
               std::find(table->keys.begin(), table->keys.end(), key) != table->keys.end();
    };
    // Clashes with a column are refused before any unit is made; otherwise the made value would
    // replace the table's.
    if (!recipe.namePattern.empty() && tableHas(Key::Name)) {
        return std::string("--name: the units table has a name column already");
    }
    if (recipe.randomPins && tableHas(Key::Pin)) {
        return std::string("--pin random: the units table has a pin column already");
    }
    std::vector<UnitSettings> units;
    // Numbers start at 1 and follow the row order, so unit 1 is rows[0]. A count of 0 or less
    // gives an empty list.
    const int64_t total = table != nullptr ? static_cast<int64_t>(table->rows.size()) : count;
    for (int64_t n = 1; n <= total; ++n) {
        UnitSettings unit;
        if (table != nullptr) {
            unit = table->rows[static_cast<size_t>(n - 1)].values;
        }
        if (!recipe.namePattern.empty()) {
            const MadeName made = nameFromPattern(recipe.namePattern, n);
            if (!made.error.empty()) {
                return made.error;
            }
            // A scratch target: only setValue's verdict is wanted. Every name is tried because its
            // digits change with n.
            Target check;
            if (auto why = setValue(check, Key::Name, made.name)) {
                return "--name '" + recipe.namePattern + "': unit " + std::to_string(n) +
                       " would be named '" + made.name + "', not " + *why;
            }
            unit["name"] = made.name;
        }
        if (recipe.randomPins) {
            unit["pin"] = randomPin();
        }
        units.push_back(std::move(unit));
    }
    return units;
}
