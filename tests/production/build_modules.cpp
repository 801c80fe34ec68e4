// Linked into every test program: a journal opened by the test program itself loads the modules
// of this build, unless the test (or whoever runs it) chose a folder.

#include <cstdlib>

namespace {

[[maybe_unused]] const bool kChosen =
    setenv("VANTORELL_JOURNAL_MODULES", VT_JOURNAL_MODULES, 0) == 0;

} // namespace
