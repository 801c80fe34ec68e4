/*
 * Prints what a production journal holds in one of three forms: a table of counts per station, CSV
 * with a row for each unit, or JSON lines with a summary at the end. reportJournal checks that the
 * journal exists, opens it and picks the form; the three report functions only build text from the
 * records and counts they are given. The CSV takes its last columns from the setting keys found in
 * the units, and the table is followed by advice when units were set aside.
 */
#include "cli/produce_report.h"

#include "cli/json.h"
#include "cli/printable.h"
#include "production/journal_open.h"
#include "production/report_figures.h"
#include "production/station_setup.h"
#include "protocol/text.h"
#include "station/jobs.h"
#include "station/settings_keys.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace {

using production::Counts;
using production::Span;
using production::UnitRecord;

std::string timeText(const std::optional<production::Clock>& t) {
    return t ? production::isoTime(*t) : "-";
}

std::string rateJson(const std::optional<double>& rate) {
    // The rate goes in bare, as a JSON number and not a string.
    return rate ? rateText(rate) : "null";
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : " ") + n;
    }
    return out;
}

// Columns padded to their widest cell; numbers to the right.
std::string tableText(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Only ever grows, so rows of different lengths can share one table.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            // These are the done, failed and claimed columns of reportTable's rows; moving a
            // column there means moving these bounds. Under "failed", six wide, a 3 gets five
            // spaces before it.
            const bool number = i >= 2 && i <= 4;
            const std::string pad(widths[i] - row[i].size(), ' ');
            line += (i == 0 ? "" : "  ") + (number ? pad + row[i] : row[i] + pad);
        }
        // Takes off the padding of the last cell, and of empty cells at the end of a row.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        text += line + "\n";
    }
    return text;
}

std::string csvField(const std::string& text) {
    // A field stays bare only if it has no separator, quote or line break, printable would leave
    // it unchanged, and no space stands at either end, where a reader might trim it. Otherwise the
    // original text is quoted with its quotes doubled: a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos && text == printable(text) &&
        (text.empty() || (text.front() != ' ' && text.back() != ' '))) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// The setting keys the units hold, in the order settings are listed everywhere else.
std::vector<std::string> valueKeys(const std::vector<UnitRecord>& units) {
    // First the distinct keys in the order they are met; that order depends on the units, so it is
    // not used for the columns.
    std::vector<std::string> held;
    for (const UnitRecord& u : units) {
        for (const auto& [key, value] : u.values) {
            if (std::find(held.begin(), held.end(), key) == held.end()) {
                held.push_back(key);
            }
        }
    }
    std::vector<std::string> keys;
    for (const Key key : allKeys()) {
        if (std::find(held.begin(), held.end(), keyName(key)) != held.end()) {
            keys.emplace_back(keyName(key));
        }
    }
    // Keys that allKeys does not list still get a column, after the known ones and sorted by name,
    // so no value is lost and the order does not hang on which unit came first.
    std::sort(held.begin(), held.end());
    for (const std::string& key : held) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::string textOrNull(const std::string& text) {
    return text.empty() ? "null" : jsonString(text);
}

std::string timeJson(const std::optional<production::Clock>& t) {
    return t ? jsonString(production::isoTime(*t)) : "null";
}

// Members without braces, for a caller to place inside its own object. The units left are not
// among them: reportJson adds those to the summary alone.
std::string countsJson(const Counts& c) {
    return "\"done\":" + std::to_string(c.done) + ",\"failed\":" + std::to_string(c.failed) +
           ",\"claimed\":" + std::to_string(c.claimed) +
           ",\"set_aside\":" + std::to_string(c.setAside);
}

std::string valuesText(const production::UnitValues& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        text += (text.empty() ? "" : " ") + key + "=" + value;
    }
    return text;
}

// Each unit set aside with the module that may carry it, and how to clear it.
std::string setAsideText(const std::vector<UnitRecord>& units) {
    std::string text;
    for (const UnitRecord& u : units) {
        // Other states add nothing, so the text stays empty, and the advice below is left off,
        // when no unit is abandoned.
        if (u.state != "abandoned") {
            continue;
        }
        // dashedAddress takes wide text; widening char by char is right as long as the address is
        // plain ASCII.
        const std::wstring plain(u.modem.address.begin(), u.modem.address.end());
        // The line end is added outside printable, which gets only the text of the line itself.
        text += printable("unit " + std::to_string(u.unit) + "  abandoned after a write began on " +
                          toUtf8(dashedAddress(plain)) + " (station " + u.station.name + ", " +
                          u.modem.port +
                          "); the module may carry these values: " + valuesText(u.values)) +
                "\n";
    }
    return text.empty() ? text
                        : text + "Put such a module through again: it gets its unit back and "
                                 "finishes it; keep it out of the shipment until then.\n";
}

// Empty texts and missing times become null, while changed, failed and values are present even
// when they hold nothing.
std::string unitJson(const UnitRecord& u) {
    std::string values;
    for (const auto& [key, value] : u.values) {
        values += (values.empty() ? "" : ",") + jsonString(key) + ":" + jsonString(value);
    }
    return "{\"unit\":" + std::to_string(u.unit) + ",\"state\":" + jsonString(u.state) +
           ",\"station\":" + textOrNull(u.station.name) +
           ",\"version\":" + textOrNull(u.station.version) +
           ",\"address\":" + textOrNull(u.modem.address) + ",\"port\":" + textOrNull(u.modem.port) +
           ",\"adapter\":" + textOrNull(u.modem.adapter) + ",\"started\":" + timeJson(u.started) +
           ",\"ended\":" + timeJson(u.ended) + ",\"changed\":" + jsonList(u.changed) +
           ",\"failed\":" + jsonList(u.failed) + ",\"values\":{" + values + "}}";
}

} // namespace

std::string reportTable(const production::Report& report, const std::string& shown) {
    const Counts& t = report.total;
    // The set-aside count appears only when it is not zero: "1 claimed, 2 left" against "1
    // claimed, 3 set aside, 2 left".
    std::string text = shown + ": " + std::to_string(heldUnits(t)) + " units, " +
                       std::to_string(t.done) + " done, " + std::to_string(t.failed) + " failed, " +
                       std::to_string(t.claimed) + " claimed, " +
                       (t.setAside == 0 ? "" : std::to_string(t.setAside) + " set aside, ") +
                       std::to_string(t.left) + " left\n";
    // The headings are a row like the others, so they count towards the column widths.
    std::vector<std::vector<std::string>> rows{
        {"station", "version", "done", "failed", "claimed", "first", "last", "per hour"}};
    const auto row = [](const std::string& name, const std::string& version, const Counts& c,
                        const Span& span) {
        return std::vector<std::string>{name,
                                        version,
                                        std::to_string(c.done),
                                        std::to_string(c.failed),
                                        std::to_string(c.claimed),
                                        timeText(span.first),
                                        timeText(span.last),
                                        rateText(ratePerHour(c, span))};
    };
    for (const auto& s : report.stations) {
        rows.push_back(
            row(printable(s.station.name), printable(s.station.version), s.counts, s.span));
    }
    // The total's rate is worked out from the total counts over the whole report's span; it is not
    // the sum of the stations' rates.
    rows.push_back(row("total", "", t, report.span));
    return text + tableText(rows);
}

std::string reportCsv(const std::vector<UnitRecord>& units) {
    // Collected over all units before the first row, so that every row has the same columns as the
    // heading.
    const std::vector<std::string> keys = valueKeys(units);
    std::string text =
        "unit,state,station,version,address,port,adapter,started,ended,changed,failed";
    for (const std::string& key : keys) {
        text += "," + csvField(key);
    }
    text += "\r\n";
    for (const UnitRecord& u : units) {
        const auto time = [](const std::optional<production::Clock>& t) {
            return t ? production::isoTime(*t) : std::string();
        };
        // Must keep the order of the fixed headings above; the setting values follow in the order
        // of keys.
        std::vector<std::string> fields{std::to_string(u.unit), u.state,         u.station.name,
                                        u.station.version,      u.modem.address, u.modem.port,
                                        u.modem.adapter,        time(u.started), time(u.ended),
                                        joined(u.changed),      joined(u.failed)};
        for (const std::string& key : keys) {
            // A unit without this key gets an empty field, which keeps the later columns in their
            // places.
            const auto v = u.values.find(key);
            fields.push_back(v == u.values.end() ? "" : v->second);
        }
        std::string line;
        for (const std::string& f : fields) {
            // An empty line marks the first field. This works because the unit number comes first
            // and is never empty; an empty first field would lose its comma.
            line += (line.empty() ? "" : ",") + csvField(f);
        }
        text += line + "\r\n";
    }
    return text;
}

std::string reportJson(const std::vector<UnitRecord>& units, const production::Report& report,
                       const std::string& shown) {
    std::string text;
    for (const UnitRecord& u : units) {
        text += unitJson(u) + "\n";
    }
    const Counts& t = report.total;
    std::string stations;
    for (const auto& s : report.stations) {
        stations += std::string(stations.empty() ? "" : ",") +
                    "{\"name\":" + jsonString(s.station.name) +
                    ",\"version\":" + jsonString(s.station.version) + "," + countsJson(s.counts) +
                    ",\"first\":" + timeJson(s.span.first) + ",\"last\":" + timeJson(s.span.last) +
                    ",\"rate_per_hour\":" + rateJson(ratePerHour(s.counts, s.span)) + "}";
    }
    // The summary is the last line and the only one with a "summary" member, which is how a reader
    // tells it from the units.
    return text + "{\"summary\":{\"journal\":" + jsonString(shown) +
           ",\"units\":" + std::to_string(heldUnits(t)) + "," + countsJson(t) +
           ",\"left\":" + std::to_string(t.left) + ",\"first\":" + timeJson(report.span.first) +
           ",\"last\":" + timeJson(report.span.last) +
           ",\"rate_per_hour\":" + rateJson(ratePerHour(t, report.span)) + ",\"stations\":[" +
           stations + "]}}\n";
}

int reportJournal(const std::string& where, const CliOptions& o, std::ostream& out,
                  std::ostream& err) {
    const std::string shown = production::shownJournal(where);
    std::error_code ec;
    // Only a journal kept as a file can be looked for on disk; a server's goes straight to
    // openJournal. With ec the check does not throw, and a path that cannot be examined counts as
    // missing.
    if (!production::isServerJournal(where) && !std::filesystem::exists(where, ec)) {
        printError(err,
                   "no journal at " + shown +
                       (o.journal.empty() ? " (produce keeps it beside the units table)" : ""));
        return exitcode::kUsage;
    }
    const auto journal = production::openJournal(where);
    // CSV is asked about first, so it wins if both options are set.
    if (o.csv) {
        out << reportCsv(journal->units());
    } else if (o.json) {
        const auto units = journal->units();
        out << reportJson(units, journal->report(), shown);
    } else {
        const production::Report report = journal->report();
        out << reportTable(report, printable(shown));
        // The units are read for the table form only when some were set aside; otherwise the
        // counts are enough.
        if (report.total.setAside != 0) {
            out << setAsideText(journal->units());
        }
    }
    out.flush();
    return exitcode::kDone;
}
