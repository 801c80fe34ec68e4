#pragma once
// One modem line for the command-line program: a serial device opened by COM name or path,
// the byte pipe the engine writes to, and bounded reads for a poll loop.

#include "engine/session_line.h"
#include "platform/serial_device.h"

#include <cstdint>
#include <string>
#include <vector>

class SerialLine : public SessionLine {
public:
    // Resolves "COM7" (or a device path) and opens it; an error text naming the port and
    // saying what to do, or empty.
    std::string open(const std::string& port, const LineSettings& settings);
    // Opens the device without line settings yet (a probe gives each try its own); an error
    // text or empty.
    std::string openDevice(const std::string& port);
    // Why the last open failed: the system's error number, or 0 (also for an unknown port).
    int openError() const { return openError_; }
    // Applies other line settings to the open device; why it cannot take them, or empty (the
    // device then keeps the settings it had).
    std::string reconfigure(const LineSettings& settings) override;
    void close() { device_.close(); }
    const std::string& port() const { return port_; }
    const std::string& device() const { return path_; }
    const LineSettings& settings() const override { return settings_; }

    int write(const uint8_t* data, uint32_t count) override;
    // Waits up to timeoutMs for bytes; the count read, 0 when none came, -1 when the line went.
    long read(uint8_t* buffer, size_t size, int timeoutMs);
    void drainOutput() override { device_.drainOutput(); }
    void purgeInput() override { device_.purge(); }

    // A UART refuses the speeds its clock cannot make, where a pseudo-terminal takes any: every
    // line of this process refuses these as such a port does (tests; empty: none).
    static void refuseSpeeds(std::vector<uint32_t> rates);

private:
    SerialDevice device_;
    std::string port_;
    std::string path_;
    LineSettings settings_;
    int openError_ = 0;
};
