#pragma once
// Fills COM port combo boxes with the machine's serial ports (COM names from device_map),
// keeping a choice that is still present.

class QComboBox;

void refreshPortList(QComboBox* combo);
// The pairing page's two lists: same entries, each keeps its own choice.
void refreshPortLists(QComboBox* first, QComboBox* second);
