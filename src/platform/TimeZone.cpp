#include "platform/TimeZone.h"

#include <cstdlib>

void NameDefaultTimeZone() {
#ifndef _WIN32
    // The leading colon asks for the zone file by path: the one glibc reads when TZ is unset.
    ::setenv("TZ", ":/etc/localtime", 0);
#endif
}
