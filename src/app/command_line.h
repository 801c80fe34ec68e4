#pragma once
// The window's own options, looked at before the application object exists: a QApplication
// aborts without a display, and "vantorell --version" has to work over ssh.

#include <optional>

// Handles --help and --version: prints and returns the exit status. Empty for any other command
// line, which goes to the application as before (Qt's own options included).
std::optional<int> handleInfoOptions(int argc, char** argv);
