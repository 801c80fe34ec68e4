#include "platform/thread_name.h"

#include <pthread.h>

#include <cstring>

void nameThisThread(const char* name) {
    // Linux refuses a longer name outright instead of cutting it.
    char kept[16] = {};
    std::strncpy(kept, name, sizeof kept - 1);
    pthread_setname_np(pthread_self(), kept);
}
