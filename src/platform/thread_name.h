#pragma once
// Names the calling thread, so that a debugger or `top -H` tells the program's threads apart.

// The name is cut to what the system keeps (15 bytes on Linux).
void nameThisThread(const char* name);
