#pragma once
// The control tables of the three pages and of the Advanced Settings dialog: template id,
// object name, place over the background picture, look. Pages create and place their controls
// from these rows; the background pictures draw their captions beside the same places.

#include "ui/control_layout.h"

namespace res {

// Local Device Settings page, template 130.
inline constexpr ControlRow kSettingsControls[] = {
    {1001, "portCombo", {57, 135, 85, 123}},
    {1002, "baudCombo", {173, 135, 71, 155}},
    {1003, "parityCombo", {276, 135, 59, 71}},
    {1004, "flowEnabledRadio", {56, 204, 14, 15}, ControlLook::OnPanel},
    {1005, "flowDisabledRadio", {56, 226, 14, 15}, ControlLook::OnPanel},
    {1006, "stopOneRadio", {234, 204, 14, 15}, ControlLook::OnPanel},
    {1007, "stopTwoRadio", {234, 226, 14, 15}, ControlLook::OnPanel},
    {1025, "portOpenButton", {259, 258, 77, 28}},
    {1008, "addressEdit", {178, 345, 187, 22}},
    {1009, "nameEdit", {178, 380, 187, 22}},
    {1010, "pinEdit", {178, 416, 187, 22}},
    {1011, "bondEdit", {178, 450, 187, 22}},
    {1045, "commandEdit", {428, 114, 183, 22}},
    {1046, "transmitButton", {637, 110, 91, 28}},
    {1047, "commandLog", {432, 148, 315, 187}},
    {1016, "commandLogFrame", {428, 144, 320, 191}},
    {1012, "nonDiscoverableRadio", {437, 429, 14, 15}, ControlLook::OnPanel},
    {1013, "discoverableRadio", {437, 451, 14, 15}, ControlLook::OnPanel},
    {1014, "masterRadio", {616, 429, 14, 15}, ControlLook::OnPanel},
    {1015, "slaveRadio", {616, 451, 14, 15}, ControlLook::OnPanel},
    {1044, "saveButton", {287, 493, 131, 31}},
    {1043, "factoryResetButton", {437, 493, 131, 31}},
    {1041, "advancedButton", {588, 493, 131, 31}},
};

// Device Pairing page, template 131: the master side, the slave side, the Pairing button.
inline constexpr ControlRow kPairingControls[] = {
    {1001, "masterPortCombo", {57, 135, 85, 123}},
    {1002, "masterBaudCombo", {173, 135, 71, 155}},
    {1003, "masterParityCombo", {276, 135, 59, 71}},
    {1004, "masterFlowEnabledRadio", {56, 204, 14, 15}, ControlLook::OnPanel},
    {1005, "masterFlowDisabledRadio", {56, 226, 14, 15}, ControlLook::OnPanel},
    {1006, "masterStopOneRadio", {234, 204, 14, 15}, ControlLook::OnPanel},
    {1007, "masterStopTwoRadio", {234, 226, 14, 15}, ControlLook::OnPanel},
    {1025, "masterPortOpenButton", {259, 258, 77, 28}},
    {1114, "masterAddressEdit", {49, 361, 318, 22}},
    {1115, "masterNameEdit", {49, 418, 318, 22}},
    {1010, "slavePortCombo", {437, 135, 85, 123}},
    {1011, "slaveBaudCombo", {553, 135, 71, 155}},
    {1012, "slaveParityCombo", {656, 135, 59, 71}},
    {1013, "slaveFlowEnabledRadio", {435, 204, 14, 15}, ControlLook::OnPanel},
    {1014, "slaveFlowDisabledRadio", {435, 226, 14, 15}, ControlLook::OnPanel},
    {1015, "slaveStopOneRadio", {616, 204, 14, 15}, ControlLook::OnPanel},
    {1016, "slaveStopTwoRadio", {616, 226, 14, 15}, ControlLook::OnPanel},
    {1026, "slavePortOpenButton", {638, 258, 77, 28}},
    {1017, "slaveAddressEdit", {428, 361, 318, 22}},
    {1018, "slaveNameEdit", {428, 418, 318, 22}},
    {1028, "pairingButton", {330, 493, 127, 31}},
};

// Device Connection page, template 137. Its background picture is a control of its own.
inline constexpr ControlRow kConnectionControls[] = {
    {1048, "portCombo", {57, 135, 85, 123}},
    {1049, "baudCombo", {173, 135, 71, 155}},
    {1050, "parityCombo", {276, 135, 59, 71}},
    {1004, "flowEnabledRadio", {56, 213, 14, 15}, ControlLook::OnPanel},
    {1005, "flowDisabledRadio", {56, 236, 14, 15}, ControlLook::OnPanel},
    {1006, "stopOneRadio", {234, 213, 14, 15}, ControlLook::OnPanel},
    {1007, "stopTwoRadio", {234, 236, 14, 15}, ControlLook::OnPanel},
    {1025, "portOpenButton", {259, 279, 77, 28}},
    {1017, "resultListFrame", {428, 99, 320, 367}},
    {1001, "resultList", {432, 103, 315, 360}},
    {1030, "searchButton", {374, 495, 133, 26}},
    {1031, "cancelSearchButton", {530, 495, 126, 26}},
    {1032, "connectButton", {675, 495, 91, 26}},
    {1019, "background", {0, 0, 800, 549}},
};

// Advanced Settings dialog, template 139.
inline constexpr ControlRow kAdvancedControls[] = {
    {1035, "autoConnectCheck", {49, 112, 14, 18}, ControlLook::OnPanel},
    {1036, "echoCheck", {190, 112, 14, 18}, ControlLook::OnPanel},
    {1037, "commandResponseCheck", {323, 112, 14, 18}, ControlLook::OnPanel},
    {1038, "escapeCheck", {49, 150, 14, 18}, ControlLook::OnPanel},
    {1039, "sleepCheck", {190, 150, 14, 18}, ControlLook::OnPanel},
    {1, "okButton", {274, 221, 87, 26}},
    {2, "cancelButton", {371, 221, 87, 26}},
};

} // namespace res
