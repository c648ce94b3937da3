// The module's start-up unit: the package information and the entry points through which a
// host starts and stops the package. Starting it runs the units' initialization and stopping
// it their finalization; the component units have none of their own, so loading the package
// registers nothing and does nothing else: registering is the registration routines' work.
#include <atomic>

#include "Barcd4/Placement.h"
#include "Barcd4/Register.h"
#include "Barqr4/Register.h"
#include "Barreg4/Barreg4.h"
#include "Barreg4/Package.h"

namespace {

using namespace barcd;

// PackageDescription and PackageResources, made by the build from Barreg4/resources/
// (tools/PackageResources.cpp).
#include "PackageResources.inc"

// In initialization order: a unit after those it uses. Barreg4 is the unit the package
// lists; Barcd4 and Barqr4 come in through it.
const TPackageUnitEntry Units[] = {
    {"PackageInit", BARCD_UNIT_STARTUP, nullptr},
    {"Barcd4", BARCD_UNIT_IMPLICIT, &Barcd4::Register},
    {"Barqr4", BARCD_UNIT_IMPLICIT, &Barqr4::Register},
    {"Barreg4", BARCD_UNIT_EXPLICIT, &Barreg4::Register},
};

// The units' variables, exported under their (C++) names: TempPaintBox of each component unit.
const TPackageVariableEntry Variables[] = {
    {"Barcd4", "TempPaintBox", "TPaintBox*", "_ZN5barcd6Barcd412TempPaintBoxE",
     &Barcd4::TempPaintBox},
    {"Barqr4", "TempPaintBox", "TPaintBox*", "_ZN5barcd6Barqr412TempPaintBoxE",
     &Barqr4::TempPaintBox},
};

// vcl40: the class library (barcd_graphics, barcd_platform: canvases, controls, forms, the
// printer); Vcldb40: its data access (barcd_data); Qrpt40: the report pack (barcd_report).
const char* const Requires[] = {"vcl40", "Vcldb40", "Qrpt40"};

constinit const TPackageInfoTable Info = {
    BARCD_PACKAGE_INFO_VERSION,
    sizeof(TPackageInfoTable),
    PackageDescription,
    Units,
    sizeof Units / sizeof Units[0],
    Requires,
    sizeof Requires / sizeof Requires[0],
    PackageResources,
    sizeof PackageResources / sizeof PackageResources[0],
    Variables,
    sizeof Variables / sizeof Variables[0],
};

// How many times a host started the module and has not stopped it yet.
std::atomic<int> Started{0};

}  // namespace

extern "C" {

int Initialize(void) {
    Started.fetch_add(1);
    return 0;
}

void Finalize(void) {
    int n = Started.load();
    while (n > 0 && !Started.compare_exchange_weak(n, n - 1)) {
    }
}

const TPackageInfoTable* GetPackageInfoTable(void) { return &Info; }

}  // extern "C"
