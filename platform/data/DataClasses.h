#pragma once
#include "platform/core/Api.h"
// The data-access classes files can create by name.
namespace barcd {

// TSQLiteQuery, TSQLiteTable, TCSVDataSet, TLinesDataSet and TDataSource; registering again does nothing.
BARCD_API void RegisterDataClasses();

}  // namespace barcd
