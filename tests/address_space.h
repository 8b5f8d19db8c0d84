// For tests that let memory run out: a lower address-space limit, which the
// address sanitizer's own reservations do not survive.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool AddressSanitizer = true;
#else
inline constexpr bool AddressSanitizer = false;
#endif

// Leaves this process `extra` bytes of address space beyond what it uses now.
inline bool LimitAddressSpace(rlim_t extra) {
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t kib = 0;
    while (status >> key && key != "VmSize:") status.ignore(4096, '\n');
    if (!(status >> kib)) return false;
    rlimit space{};
    space.rlim_cur = space.rlim_max = kib * 1024 + extra;
    return setrlimit(RLIMIT_AS, &space) == 0;
}
