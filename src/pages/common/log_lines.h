#pragma once

// A log on screen (the terminal's command log, the AT transcript) keeps this many lines; the
// oldest go first.
inline constexpr int kLogLines = 1000;
