#include "platform/thread_name.h"

// Thread names are a debugging aid only; the Windows build goes without them.
void nameThisThread(const char*) {}
