/*
 * Turns a set of options into one open data set that stands on the wanted record. Contradictory
 * options are refused first, before any object is made. Then the class that fits the source is
 * created and given its properties, and only after that is it opened and moved. That order
 * matters, because properties such as the file name may be set only while the data set is closed.
 */
#include "platform/data/OpenDataSet.h"

#include "platform/data/CSVDataSet.h"
#include "platform/data/LinesDataSet.h"
#include "platform/data/SQLiteDataSets.h"

namespace barcd {

std::unique_ptr<TDataSet> OpenDataSetFromOptions(const TDataSetOptions& options,
                                                 TComponent* owner) {
    const bool database = !options.Database.empty();
    const bool csv = !options.CSVFile.empty();
    const bool lines = !options.LinesFile.empty();
    // Each flag counts as 0 or 1: a database together with a CSV file gives 2, no source gives 0,
    // and both are refused.
    if (int{database} + int{csv} + int{lines} != 1)
        throw EDatabaseError("name one database file, CSV file or file of lines as the data");
    const std::string& file = csv ? options.CSVFile : options.LinesFile;
    if (!database && (!options.SQL.empty() || !options.Table.empty() || !options.Params.empty()))
        throw EDatabaseError(file + ": SQL, a table and parameters are for databases");
    // The two sides are equal when both SQL and a table are given and also when neither is.
    if (database && options.SQL.empty() == options.Table.empty())
        throw EDatabaseError(options.Database + ": give either SQL or a table name");
    if (!options.Table.empty() && !options.Params.empty())
        throw EDatabaseError(options.Database + ": parameters are for SQL, not for a table");
    if (options.Record < 1)
        throw EDatabaseError("record numbers start at 1, not " + std::to_string(options.Record));

    std::unique_ptr<TDataSet> dataSet;
    if (csv) {
        auto text = std::make_unique<TCSVDataSet>(owner);
        text->SetFileName(options.CSVFile);
        text->SetDelimiter(options.Delimiter);
        text->SetHeader(options.Header);
        dataSet = std::move(text);
    } else if (lines) {
        auto text = std::make_unique<TLinesDataSet>(owner);
        text->SetFileName(options.LinesFile);
        dataSet = std::move(text);
    } else if (!options.SQL.empty()) {
        auto query = std::make_unique<TSQLiteQuery>(owner);
        query->SetDatabaseName(options.Database);
        query->SetBusyTimeoutMs(options.BusyTimeoutMs);
        query->SetSQL(options.SQL);
        for (const auto& [name, value] : options.Params) query->Params().SetAsString(name, value);
        dataSet = std::move(query);
    } else {
        auto table = std::make_unique<TSQLiteTable>(owner);
        table->SetDatabaseName(options.Database);
        table->SetBusyTimeoutMs(options.BusyTimeoutMs);
        table->SetTableName(options.Table);
        dataSet = std::move(table);
    }
    dataSet->SetEncoding(options.Encoding);
    dataSet->Open();
    // Opening stands on the first record, so record 5 is four moves on, and fewer moves made means
    // there is no such record. Record 1 needs no move, which is why an empty data set passes.
    if (options.Record > 1 && dataSet->MoveBy(options.Record - 1) != options.Record - 1) {
        // Counting may mean reading the whole source again, so it waits until the message needs
        // it.
        const long count = dataSet->GetRecordCount();
        throw EDatabaseError(dataSet->Describe() + ": no record " + std::to_string(options.Record) +
                             "; there " + (count == 1 ? "is " : "are ") + std::to_string(count) +
                             (count == 1 ? " record" : " records"));
    }
    return dataSet;
}

}  // namespace barcd
