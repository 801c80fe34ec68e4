#pragma once
// Every fixed text the tool shows in a message box, in one place. Several end with a blank on
// purpose; keep them byte for byte.

namespace msg {

inline constexpr const char* kModemNotFound = "VANTORELL Modem not found ! ";
inline constexpr const char* kModemFailed = "VANTORELL Modem failed ! ";
inline constexpr const char* kFailCreateFile = "Fail CreateFile....";
inline constexpr const char* kFailCreateCommInfo = "Fail CreateCommInfo....";
inline constexpr const char* kFailThread = "Fail Thread...";
inline constexpr const char* kThreadEventFailed = "Failed to create event for thread!";
inline constexpr const char* kThreadEventCaption = "comm Error!";
inline constexpr const char* kBaudChanged = "Baudrate changed! Please re-open your port...";
inline constexpr const char* kStopBitChanged = "Stop bit changed! Please re-open your port...";
inline constexpr const char* kParityChanged = "Parity changed! Please re-open your port...";
inline constexpr const char* kMasterNotFound = "Master role Modem not found ! ";
inline constexpr const char* kSlaveNotFound = "Slave role Modem not found ! ";
inline constexpr const char* kMasterFailed = "Master role Modem failed ! ";
inline constexpr const char* kPairingOk = "MODEM PAIRING OK ! ";
// Our own: the check that reads both modems back after pairing. One line per modem that failed.
inline constexpr const char* kPairingFailed = "MODEM PAIRING FAILED ! ";
inline constexpr const char* kMasterNotTaken = "Master role Modem did not take: ";
inline constexpr const char* kSlaveNotTaken = "Slave role Modem did not take: ";
inline constexpr const char* kMasterNotReadBack = "Master role Modem could not be read back.";
inline constexpr const char* kSlaveNotReadBack = "Slave role Modem could not be read back.";
inline constexpr const char* kSettingBondAddress = "bond address";
inline constexpr const char* kSettingRole = "role";
inline constexpr const char* kSettingName = "name";
inline constexpr const char* kSettingPinCode = "PIN code";
// Our own: a side closed before the pairing had handed over to the master side.
inline constexpr const char* kPairingStopped =
    "The pairing was stopped: the modems are left as far as it got.";
inline constexpr const char* kConnectModem = "CONNECT MODEM ...!";
inline constexpr const char* kCurrentIsSlave =
    "Current Modem is Slave, Change to master and AUTO Connect disable when search device !";

// Rows the connection page lists while its search changes the modem's role and auto-connect.
inline constexpr const char* kSetMasterRow = "Set to the Master Mode. ";
inline constexpr const char* kDisableAutoConnectRow = "Disable Auto-Connect.. ";

inline constexpr const char* kPleasePortOpen = "Please. Port Open";
inline constexpr const char* kUseSettingsPage = " Please use the Local Device Settings ";
// Our own: the terminal sends at most 31 bytes.
inline constexpr const char* kCommandTooLong = "Command too long: at most 31 bytes.";
// Our own: a settings file that could not be written or read; nothing was changed.
inline constexpr const char* kSettingsFileNotWritten = "The settings file could not be written.";
inline constexpr const char* kSettingsFileNotRead = "The settings file could not be read.";

// Our own: the device behind an open port went away (%1 the port, or %1 the side and %2 the
// port); the port was closed. A walk that was running says where it stopped (%1 the walk, %2
// the step's name, %3 its number).
inline constexpr const char* kLineLost = "The modem on %1 was disconnected. The port was closed.";
inline constexpr const char* kSideLineLost =
    "The %1 modem on %2 was disconnected. The port was closed.";
inline constexpr const char* kLostAtStep = "The %1 stopped at step %2 (%3).";
// Our own: the adapter of a lost line is in the port list again, as %1; the port stays closed.
inline constexpr const char* kAdapterBack = "%1 is back. Press Port Open.";
// Our own: a name or PIN the modem could not list back (%1 names the field); nothing was sent.
inline constexpr const char* kCommaRefused =
    "The %1 must not contain a comma: the modem could not report it back.";
// Our own: a text that would break the command it is sent in (%1 names the field).
inline constexpr const char* kControlRefused =
    "The %1 must not contain line breaks or other control characters.";
// Our own: the AT transcript could not be saved (%1 the file, %2 why); an earlier file of that
// name is left as it was.
inline constexpr const char* kTranscriptNotSaved = "The transcript could not be saved to %1: %2.";
// Our own: a settings file whose values were refused; the page keeps its values.
inline constexpr const char* kSettingsFileRefused = "The settings file was not loaded.";
// Our own: the second line of a failed Port Open, why it failed (%1 the device or COM name).
inline constexpr const char* kWhyNoSuchPort = "No device has the name %1 now.";
// %2: why the ports folder, where such names are kept, is passed over.
inline constexpr const char* kWhyNoSuchPortDistrust = "No device has the name %1 now; %2.";
inline constexpr const char* kWhyGone = "%1 is gone (unplugged?).";
// %1: who may open the device and what would let the user do so.
inline constexpr const char* kWhyDenied = "Permission denied: %1.";
inline constexpr const char* kWhyDeniedNoFacts = "Permission denied for %1.";
inline constexpr const char* kWhyBusyBy = "%1 is in use by %2.";
inline constexpr const char* kWhyBusy = "%1 is in use by another program.";
// %2: who holds the device's lock file, and the file.
inline constexpr const char* kWhyLocked = "%1 is %2.";
inline constexpr const char* kWhyThisProgram = "this program";
inline constexpr const char* kWhyGrabber = "%1 is running; it is known to take such devices.";
inline constexpr const char* kWhyNotSerial = "%1 is not a serial device.";

} // namespace msg
