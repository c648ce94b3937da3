// A module with a package's entry points and one thing wrong, chosen when it is built:
// FAKE_WRONG_VERSION (package information of a later layout), FAKE_UNKNOWN_REQUIRE (needs a
// platform package no host provides), FAKE_FAILED_START (Initialize fails), and two at the
// loader's bound on resources: FAKE_RESOURCES_AT_LIMIT (4096, taken) and
// FAKE_RESOURCES_PAST_LIMIT (4097, refused).
#include <array>
#include <cstddef>

#include "platform/package/PackageInfo.h"

namespace {

const char* const Requires[] = {"vcl40",
#ifdef FAKE_UNKNOWN_REQUIRE
                                "Imaginary50"
#endif
};

const TPackageUnitEntry Units[] = {{"FakeUnit", BARCD_UNIT_EXPLICIT, nullptr}};

#if defined(FAKE_RESOURCES_AT_LIMIT)
constexpr std::size_t ResourceCount = 4096;
#elif defined(FAKE_RESOURCES_PAST_LIMIT)
constexpr std::size_t ResourceCount = 4097;
#else
constexpr std::size_t ResourceCount = 0;
#endif
const unsigned char Byte[] = {0};
const auto Resources = [] {
    std::array<TPackageResourceEntry, ResourceCount> r{};
    for (auto& e : r) e = {BARCD_RESOURCE_RCDATA, "FAKE", Byte, sizeof Byte};
    return r;
}();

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
    ResourceCount ? Resources.data() : nullptr,
    ResourceCount,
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
