/*
 * Overwrites a settings record with fixed defaults by plain assignment, so a field not assigned
 * here keeps its value.
 */
#include "engine/factory_settings.h"

#include "engine/codes.h"
#include "protocol/baud.h"

void applyFactorySettings(ModemSettings& s) {
    s.name = L"VANTORELL";
    s.pinCode = L"5827";
    s.bondAddress = L"0000-00-000000";
    s.bondAddressPlain = L"000000000000";
    s.baudIndex = kDefaultBaudIndex;
    // Comes from the same table entry as baudIndex, so the index and the code agree.
    s.atL = static_cast<uint8_t>(kBaudList[kDefaultBaudIndex].code);
    s.atM = byteOf(Parity::None);
    s.atK = byteOf(StopBits::One);
    s.atC = 1;
    s.atE = 1;
    s.atG = 0;
    s.atH = byteOf(Discoverable::Yes);
    s.atO = byteOf(AutoConnect::On);
    s.atQ = byteOf(ResultCodes::Quiet);
    s.atR = byteOf(Role::Slave);
    s.atX = 0;
}
