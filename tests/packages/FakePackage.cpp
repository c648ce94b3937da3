// A module with a package's entry points and one thing wrong, chosen when it is built:
// FAKE_WRONG_VERSION (package information of a later layout), FAKE_UNKNOWN_REQUIRE (needs a
// platform package no host provides), FAKE_FAILED_START (Initialize fails).
#include "platform/package/PackageInfo.h"

namespace {

const char* const Requires[] = {"vcl40",
#ifdef FAKE_UNKNOWN_REQUIRE
                                "Imaginary50"
#endif
};

const TPackageUnitEntry Units[] = {{"FakeUnit", BARCD_UNIT_EXPLICIT, nullptr}};

const TPackageInfoTable Info = {
#ifdef FAKE_WRONG_VERSION
    BARCD_PACKAGE_INFO_VERSION + 1,
#else
    BARCD_PACKAGE_INFO_VERSION,
#endif
    sizeof(TPackageInfoTable),
    "A package that is not quite one",
    Units,
    1,
    Requires,
    sizeof Requires / sizeof Requires[0],
    nullptr,
    0,
};

}  // namespace

extern "C" {

int Initialize(void) {
#ifdef FAKE_FAILED_START
    return 3;
#else
    return 0;
#endif
}

void Finalize(void) {}

const TPackageInfoTable* GetPackageInfoTable(void) { return &Info; }

}  // extern "C"
