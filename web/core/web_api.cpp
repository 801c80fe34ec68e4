/*
 * Keeps ports and pairs behind integer handles and turns each C call into a call on the object it
 * names. The page makes a port, feeds it received bytes and the time, starts jobs on it and
 * collects what it has to do with vt_take(). A call with an unknown handle has no effect, and
 * vt_take() then gives an empty result. The functions for the schema and the settings files need
 * no port. Returned texts share one global buffer.
 */
#include "web/core/web_api.h"

#include "engine/settings_codec.h"
#include "protocol/baud.h"
#include "protocol/text.h"
#include "station/settings_keys.h"
#include "web/core/json.h"
#include "web/core/web_pair.h"
#include "web/core/web_port.h"

#include <map>
#include <memory>

namespace {

std::map<int, std::unique_ptr<WebPort>> ports;
std::map<int, std::unique_ptr<WebPair>> pairs; // by master port
// Counts upward and is not set back, so the handle of a freed port is not given to a later one.
int nextPort = 1;
std::string answer;

WebPort* portOf(int id) {
    const auto it = ports.find(id);
    return it == ports.end() ? nullptr : it->second.get();
}

const char* give(std::string text) {
    // The text moves into the global buffer, because a pointer into the parameter would dangle
    // after the return.
    answer = std::move(text);
    return answer.c_str();
}

const char* kindName(SettingKind kind) {
    switch (kind) {
    case SettingKind::Text: return "text";
    case SettingKind::Bond: return "bond";
    case SettingKind::Baud: return "baud";
    case SettingKind::Choice: return "choice";
    case SettingKind::Switch: return "switch";
    }
    return "";
}

std::string rowJson(const SettingRow& row) {
    json::Object o;
    o.add("key", row.cliName).add("kind", kindName(row.kind)).add("line", row.line);
    std::vector<std::string> choices;
    if (row.kind == SettingKind::Text) {
        o.add("max", static_cast<long long>(row.maxText));
    } else if (row.kind == SettingKind::Baud) {
        for (const BaudEntry& e : kBaudList) {
            choices.push_back(std::to_string(e.rate));
        }
    } else if (row.kind == SettingKind::Choice) {
        for (const char* w : row.words) {
            // Null entries are unused places among the row's words and give no choice.
            if (w != nullptr) {
                choices.emplace_back(w);
            }
        }
    } else if (row.kind == SettingKind::Switch) {
        choices = {"on", "off"};
    }
    // Text and bond rows collect no choices, so the field is left out for them.
    if (!choices.empty()) {
        o.add("choices", choices);
    }
    return o.text();
}

void dropFinishedPairs() {
    // Erasing destroys the pair. Only finished ones go, so the destructor finds no pairing to
    // abandon.
    std::erase_if(pairs, [](const auto& p) { return p.second->finished(); });
}

} // namespace

int vt_port_new() {
    ports[nextPort] = std::make_unique<WebPort>();
    return nextPort++;
}

void vt_port_free(int port) {
    // Finished pairs go first, while the port they may still refer to exists.
    dropFinishedPairs();
    ports.erase(port);
}

void vt_received(int port, const uint8_t* bytes, int count) {
    // The count is tested before the cast, since a negative one would turn into a huge unsigned
    // length.
    if (WebPort* p = portOf(port); p != nullptr && count > 0) {
        p->received(bytes, static_cast<uint32_t>(count));
    }
}

void vt_tick(int port, double nowMs) {
    if (WebPort* p = portOf(port)) {
        p->tick(nowMs);
    }
}

void vt_lost(int port, const char* why) {
    if (WebPort* p = portOf(port)) {
        p->lost(why != nullptr ? why : "");
    }
}

void vt_reopened(int port, const char* error) {
    if (WebPort* p = portOf(port)) {
        p->reopened(error != nullptr ? error : "");
    }
}

const char* vt_take(int port) {
    WebPort* p = portOf(port);
    // An unknown port still gives valid JSON, with nothing to do and nothing to report.
    return give(p != nullptr ? p->take() : R"({"actions":[],"events":[],"busy":false})");
}

void vt_start(int port, const char* job, const char* argument) {
    WebPort* p = portOf(port);
    if (p == nullptr || job == nullptr) {
        return;
    }
    const std::string name = job;
    const std::string arg = argument != nullptr ? argument : "";
    if (name == "find") {
        p->find();
    } else if (name == "read") {
        p->read();
    } else if (name == "write") {
        auto values = json::flatStrings(arg);
        // Settings that cannot be read still reach write(), as a map with the single key "?",
        // instead of being dropped here without a word.
        p->write(values ? *values : std::map<std::string, std::string>{{"?", ""}});
    } else if (name == "reset") {
        p->reset();
    } else if (name == "send") {
        p->send(arg);
    } else if (name == "search") {
        p->search();
    } else if (name == "connect") {
        p->connect(arg);
    } else if (name == "cancel") {
        p->cancel();
    }
}

void vt_pair(int master, int slave) {
    dropFinishedPairs();
    WebPort* m = portOf(master);
    WebPort* s = portOf(slave);
    // A master whose pair is still in the map keeps it, and the second call does nothing. Finished
    // pairs were dropped above, so the same master can be paired again later.
    if (m != nullptr && s != nullptr && pairs.find(master) == pairs.end()) {
        pairs[master] = std::make_unique<WebPair>(*m, *s);
    }
}

const char* vt_schema() {
    std::vector<std::string> rows;
    for (const SettingRow& row : settingRows()) {
        rows.push_back(rowJson(row));
    }
    return give(json::array(rows));
}

const char* vt_check(const char* key, const char* value) {
    const auto k = keyOf(key != nullptr ? key : "");
    if (!k) {
        return give("no such setting");
    }
    // The value is set on a throwaway target, so only the message comes out and no port's settings
    // change.
    Target target;
    return give(setValue(target, *k, value != nullptr ? value : "").value_or(""));
}

const char* vt_save_vtl(const char* settingsJson) {
    const auto values = json::flatStrings(settingsJson != nullptr ? settingsJson : "");
    if (!values) {
        return give(json::Object().add("error", "the settings are not readable").text());
    }
    ModemSettings settings;
    vtl::readLenient(ini::Document::parse(""), settings); // defaults for what is not given
    Target target;
    for (const auto& [name, value] : *values) {
        // The address does not go through keyOf() and setValue(); it is put straight into the
        // settings that serve as the base below.
        if (name == "address") {
            settings.address = fromBytes(value);
            continue;
        }
        const auto key = keyOf(name);
        if (!key) {
            return give(json::Object().add("error", "'" + name + "' is no setting").text());
        }
        if (auto error = setValue(target, *key, value)) {
            return give(json::Object().add("error", name + ": " + *error).text());
        }
    }
    // Joins the values collected in the target with the base of defaults and address. An error in
    // any value has returned before this point, so no file is made from part of the input.
    settings = wantedFrom(settings, target);
    ini::Document file = ini::Document::parse("");
    if (!vtl::write(file, settings)) {
        return give(json::Object().add("error", "a value holds a line break").text());
    }
    std::vector<std::string> bytes;
    for (const char c : file.bytes()) {
        // Each byte is written as a number from 0 to 255. Without the cast a signed char holding
        // 0xE9 would come out as -23 instead of 233.
        bytes.push_back(std::to_string(static_cast<uint8_t>(c)));
    }
    return give(json::Object().raw("bytes", json::array(bytes)).text());
}

const char* vt_load_vtl(const uint8_t* bytes, int count) {
    ModemSettings settings;
    // A count of zero or less gives an empty text, which is read like a file without any keys.
    const std::string text(reinterpret_cast<const char*>(bytes), count > 0 ? count : 0);
    vtl::readLenient(ini::Document::parse(text), settings);
    return give(json::Object().raw("settings", settingsJson(settings)).text());
}
