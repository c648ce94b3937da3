#pragma once
// A data set chosen by a host's options: a query or a table of a database file, a CSV file or
// a file of lines, opened and moved to a record.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/core/Api.h"

namespace barcd {

struct BARCD_API TDataSetOptions {
    std::string Database;  // with SQL (a query) or Table
    std::string SQL;
    std::string Table;
    std::vector<std::pair<std::string, std::string>> Params;  // name, UTF-8 text
    std::string CSVFile;
    char Delimiter = ',';  // or TCSVDataSet::AutoDelimiter
    bool Header = true;    // the CSV file's first line names the fields
    std::string LinesFile; // one record a line: fields "line" and "n"
    std::string Encoding = "utf-8";
    long Record = 1;  // 1-based
    int BusyTimeoutMs = 5000;
};

// Opened and moved to Record (an empty data set stays empty). Throws EDatabaseError for
// options that name no source or two, and for a record the data set does not have.
BARCD_API std::unique_ptr<TDataSet> OpenDataSetFromOptions(const TDataSetOptions& options,
                                                 TComponent* owner = nullptr);

}  // namespace barcd
