#pragma once
// The engine as the page calls it: plain C functions over numbers and texts, so the WebAssembly
// module needs no binding library. Texts returned stay valid until the next call.

#include <cstdint>

extern "C" {
int vt_port_new();
void vt_port_free(int port);
void vt_received(int port, const uint8_t* bytes, int count);
void vt_tick(int port, double nowMs);
void vt_lost(int port, const char* why);
void vt_reopened(int port, const char* error);
const char* vt_take(int port);
// job: find, read, write (argument: the settings as a flat JSON object of texts), reset, send
// (argument: the line), search, connect (argument: the address), cancel.
void vt_start(int port, const char* job, const char* argument);
void vt_pair(int master, int slave);

// [{key, kind, max?, choices?, line}] in the order the settings are listed.
const char* vt_schema();
// Empty, or what the setting accepts.
const char* vt_check(const char* key, const char* value);
// {"bytes":[...]} of a settings file, or {"error":...}.
const char* vt_save_vtl(const char* settingsJson);
// {"settings":{...}}: every key of the file, a missing one giving its default.
const char* vt_load_vtl(const uint8_t* bytes, int count);
}
