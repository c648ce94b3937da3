#pragma once
// The data-access classes files can create by name.
namespace barcd {

// TSQLiteQuery, TSQLiteTable, TCSVDataSet, TLinesDataSet and TDataSource; registering again does nothing.
void RegisterDataClasses();

}  // namespace barcd
