#pragma once
// The pages in each state that changes their look, driven through their public operations
// against simulated modems in virtual time, for the screens tool.

class Shots;

void saveSettingsStates(Shots& shots);
void saveConnectionStates(Shots& shots);
void savePairingStates(Shots& shots);
