#pragma once
// The package module's entry points (see platform/package/PackageInfo.h). A program linked
// with the package finds its file through them (ModuleFileName(&GetPackageInfoTable)).
#include "platform/core/Api.h"
#include "platform/package/PackageInfo.h"

extern "C" {
BARCD_API int Initialize(void);
BARCD_API void Finalize(void);
BARCD_API const TPackageInfoTable* GetPackageInfoTable(void);
}
