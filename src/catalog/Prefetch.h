#pragma once

#include <cstddef>

// How many steps ahead the passes over the catalogue ask for the memory they will read.
inline constexpr std::size_t kPrefetchAhead = 16;

// Asks for the cache line at p without waiting for it.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
