#pragma once
// The package module's entry points (see platform/package/PackageInfo.h). A program linked
// with the package finds its file through them (ModuleFileName(&GetPackageInfoTable)).
#include "platform/package/PackageInfo.h"

extern "C" {
int Initialize(void);
void Finalize(void);
const TPackageInfoTable* GetPackageInfoTable(void);
}
