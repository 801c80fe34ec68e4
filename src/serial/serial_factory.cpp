/*
 * Creates the concrete serial port and probe behind interfaces the caller owns.
 */
#include "serial/serial_factory.h"

#include "serial/comm.h"
#include "serial/find_device.h"

std::unique_ptr<ModemPort> makeSerialPort() {
    return std::make_unique<CComm>();
}

std::unique_ptr<ModemProbe> makeModemProbe() {
    return std::make_unique<CFindDevice>();
}
