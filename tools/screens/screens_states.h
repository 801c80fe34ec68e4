#pragma once
// The pages in each state that changes their look, driven through their public operations
// against simulated modems in virtual time, for the screens tool.

class Shots;

void saveSettingsStates(Shots& shots);
void saveConnectionStates(Shots& shots);
void savePairingStates(Shots& shots);
// The settings page whose lost modem has come back to the port list.
void saveAdapterBackState(Shots& shots);
// The AT transcript window after a Port Open's read-back and one typed command.
void saveTranscript(Shots& shots);
// The production view with three modems passing and one failing (builds with the journal).
void saveProduction(Shots& shots);
