#pragma once
// The version of barcd these headers belong to (the build reads it from here). Version()
// tells the version of the library a program runs with, which may be newer than the headers
// it was built with.
#define BARCD_VERSION_MAJOR 0
#define BARCD_VERSION_MINOR 2
#define BARCD_VERSION_PATCH 0
#define BARCD_VERSION_STRING "0.2.0"
// The day this version was released, as its manual page is dated.
#define BARCD_RELEASE_DATE "2026-12-26"

#include "platform/core/Api.h"

namespace barcd {

// "major.minor.patch" of the libraries loaded; the same for every barcd library of a process.
BARCD_API const char* Version();

}  // namespace barcd
