/*
 * Registers the five concrete data classes through their ClassInfo, so that they can be created by
 * name; TDataSet is abstract and not among them.
 */
#include "platform/data/DataClasses.h"

#include "platform/data/CSVDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/LinesDataSet.h"
#include "platform/data/SQLiteDataSets.h"

namespace barcd {

void RegisterDataClasses() {
    RegisterClass(TSQLiteQuery::ClassInfo());
    RegisterClass(TSQLiteTable::ClassInfo());
    RegisterClass(TCSVDataSet::ClassInfo());
    RegisterClass(TLinesDataSet::ClassInfo());
    RegisterClass(TDataSource::ClassInfo());
}

}  // namespace barcd
