#include "station/doctor_host.h"

// Windows keeps no lock files or device modes the doctor could read, and no service there grabs
// serial adapters the way ModemManager does: opening the port says whether another program
// has it.
std::optional<OtherHolder> checkHost(const std::string& /*device*/, const PortIdentity& /*id*/,
                                     const DoctorEmit& emit) {
    emit({"access",
          "info",
          "not checked on Windows: permissions, other programs, lock files and services that "
          "grab adapters (opening the port tells whether another program holds it)",
          {},
          {}});
    return std::nullopt;
}
