// The module's exports are the page's C functions (web/core/web_api.h); nothing runs at load.
#include "web/core/web_api.h"
