#pragma once
// The command line of vantorell-cli: a command, its arguments, and options anywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CliOptions {
    std::string command;
    std::vector<std::string> args; // ports, settings, addresses, lines: as the command takes them
    std::string profile;
    bool json = false;
    bool trace = false;
    bool paced = false;
    bool probe = false;
    bool fix = false;
    bool timestamps = false;
    bool hex = false;
    bool help = false;
    bool version = false;
    bool raw = false;
    bool udevRule = false;
    std::optional<uint32_t> baud;
    std::optional<uint8_t> parity;   // 0 none, 1 odd, 2 even
    std::optional<uint8_t> stopBits; // 0 one, 1 two (the modem's own numbering)
    int timeoutMs = 2000;            // per command, counted in silence
    bool timeoutGiven = false;       // ... and then also each probe try's wait
    std::string log;
    // produce: the units, the journal they are claimed from, how values are made, the station
    std::string units;
    std::string journal;
    std::string namePattern;
    std::string pin;
    std::optional<int64_t> count;
    std::string station;
    bool newUnit = false;
    bool journalOnShare = false;
    int leaseSeconds = 600;
    bool watch = false;
    bool load = false;
    bool report = false;
    bool csv = false;
    std::vector<std::string> produceOnly; // the produce options given, as typed
};

struct ParsedCli {
    std::optional<CliOptions> options;
    std::string error; // set when options is empty
};

ParsedCli parseCli(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();
