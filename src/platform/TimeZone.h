#pragma once

// Names the system's default time zone in TZ when TZ is unset, before any thread starts. libzip
// turns each member's DOS time into a time_t with mktime, and with TZ unset glibc looks at
// /etc/localtime again on every call, under a lock all threads share: a search over many small
// archives spent more time in that lock than in reading them. The zone is the same either way,
// and Orbisco shows no local times of its own.
void NameDefaultTimeZone();
