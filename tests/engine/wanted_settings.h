#pragma once
// What the walk tests want of a modem, one setter per case, shared by the tables that run
// every walk.

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "protocol/modem_settings.h"

namespace want {

inline void keep(ModemSettings&) {}
inline void nameAndRole(ModemSettings& w) {
    w.name = L"Kitchen";
    w.atR = byteOf(Role::Master);
}
inline void nameAndHidden(ModemSettings& w) {
    w.name = L"Kitchen";
    w.atH = byteOf(Discoverable::No);
}
inline void factory(ModemSettings& w) {
    applyFactorySettings(w);
}
inline void slaveOfA(ModemSettings& w) {
    w.bondAddress = L"0012-6F-00000A";
    w.bondAddressPlain = L"00126F00000A";
    w.atR = byteOf(Role::Slave);
}
inline void masterOfB(ModemSettings& w) {
    w.bondAddress = L"0012-6F-00000B";
    w.bondAddressPlain = L"00126F00000B";
    w.atR = byteOf(Role::Master);
    w.atO = byteOf(AutoConnect::On);
}
inline void searchAsMaster(ModemSettings& w) {
    w.atO = byteOf(AutoConnect::Off);
    w.atR = byteOf(Role::Master);
}
inline void chooseDevice(ModemSettings& w) {
    w.bondAddressPlain = L"00126F0000C1";
}

} // namespace want
