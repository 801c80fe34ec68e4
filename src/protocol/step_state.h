#pragma once
// The step machinery belongs to the engine now; this name stays for the files that still use it.

#include "engine/step_state.h"
