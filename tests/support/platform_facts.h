#pragma once
// Facts of the system the tests run on that decide whether a test applies.

#ifndef _WIN32
#include <unistd.h>
#endif

namespace korvel::testing {

// Whether permission bits keep this process out of a file or folder: not for
// root, and not on Windows, where access control lists decide instead.
inline bool permissions_hold() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() != 0;
#endif
}

}  // namespace korvel::testing
