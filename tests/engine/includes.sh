#!/usr/bin/env bash
# tests/engine/includes.sh SOURCE_DIR: the engine and protocol include each other and the C++
# standard library, nothing else (no platform, no system header), so they build where no system
# lies beneath them.
set -euo pipefail
cd "$1/src"
standard='algorithm|any|array|atomic|bit|bitset|cassert|cctype|cerrno|charconv|chrono|climits|'
standard+='cmath|compare|concepts|cstddef|cstdint|cstdio|cstdlib|cstring|cwchar|cwctype|deque|'
standard+='exception|functional|initializer_list|iomanip|ios|iosfwd|iterator|limits|list|map|'
standard+='memory|numeric|optional|ranges|set|span|sstream|stdexcept|string|string_view|'
standard+='tuple|type_traits|unordered_map|unordered_set|utility|variant|vector'
found=$(grep -Hn '^[[:space:]]*#[[:space:]]*include' engine/*.h engine/*.cpp protocol/*.h \
    protocol/*.cpp | grep -Ev "#[[:space:]]*include[[:space:]]+(\"(engine|protocol)/[a-z_]+\.h\"|<($standard)>)" ||
    true)
if [ -n "$found" ]; then
    echo "$found"
    echo "src/engine and src/protocol include only each other and the standard library" >&2
    exit 1
fi
