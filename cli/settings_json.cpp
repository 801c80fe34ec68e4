/*
 * Turns one setting into a JSON value by the kind its table row gives: switches become true or
 * false, numeric words and rates stay bare, and other text is quoted.
 */
#include "cli/settings_json.h"

#include "cli/json.h"
#include "protocol/text.h"

std::string jsonValue(Key key, const ModemSettings& s) {
    const SettingRow& row = rowOf(key);
    const std::string text = textValue(key, s);
    switch (row.kind) {
    case SettingKind::Switch: return text == "on" ? "true" : "false";
    case SettingKind::Text: return jsonString(text);
    case SettingKind::Bond: return addressJson(s.*row.text);
    case SettingKind::Choice: return row.wordsAreNumbers ? text : jsonString(text);
    // A bare unknown would not be JSON.
    case SettingKind::Baud: return text == "unknown" ? "null" : text;
    }
    return "null";
}

std::string addressJson(const std::wstring& address) {
    return jsonString(toUtf8(plainAddress(address).value_or(address)));
}
