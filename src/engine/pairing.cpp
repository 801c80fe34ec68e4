#include "engine/pairing.h"

#include "engine/codes.h"

void applyPairingTargets(ModemSettings& master, ModemSettings& slave,
                         const ModemSettings& masterRead, const ModemSettings& slaveRead) {
    if (masterRead.pinCode != slaveRead.pinCode) {
        slave.pinCode = masterRead.pinCode;
    }
    slave.bondAddress = masterRead.address;
    slave.bondAddressPlain = withoutDashes(masterRead.address);
    slave.atH = byteOf(Discoverable::Yes);
    slave.atR = byteOf(Role::Slave);
    master.bondAddress = slaveRead.address;
    master.bondAddressPlain = withoutDashes(slaveRead.address);
    master.atH = byteOf(Discoverable::Yes);
    master.atO = byteOf(AutoConnect::On);
    master.atR = byteOf(Role::Master);
}
