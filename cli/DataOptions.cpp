#include "cli/DataOptions.h"

#include "cli/Numbers.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/data/OpenDataSet.h"

namespace barcd::cli {

void TDataOptions::AddTo(CLI::App& c, CLI::Option* text, bool withRecord) {
    DatabaseOpt = c.add_option("--db", Database, "SQLite database to take the text from");
    if (text) DatabaseOpt->excludes(text);
    auto* sql = c.add_option("--sql", SQL, "With --db: one SELECT statement (:name parameters)")
                    ->needs(DatabaseOpt);
    auto* table = c.add_option("--table", Table, "With --db: a table instead of --sql")
                      ->needs(DatabaseOpt)
                      ->excludes(sql);
    c.add_option("--param", Params, "With --sql: NAME=VALUE for the parameter :NAME (repeatable)")
        ->needs(sql);
    CSVOpt = c.add_option("--csv", CSVFile, "CSV file (header row first) to take the text from")
                 ->excludes(DatabaseOpt);
    FieldOpt = c.add_option("--field", Field, "With --db or --csv: the field holding the text");
    if (text) {
        CSVOpt->excludes(text);
        FieldOpt->excludes(text);
    }
    if (withRecord)
        c.add_option("--record", RecordText, "With --db or --csv: the record to draw, from 1")
            ->capture_default_str();
    (void)table;
}

long TDataOptions::Record() const {
    return static_cast<long>(IntegerOption("--record", RecordText, 1, 1'000'000'000'000));
}

void TDataOptions::Check() const {
    if (!Given()) {
        if (!Field.empty()) throw EUsage("--field: give --db or --csv to read it from");
        return;
    }
    if (Field.empty()) throw EUsage("--field: name the field that holds the text");
    if (!Database.empty() && SQL.empty() && Table.empty())
        throw EUsage("--db: give --sql or --table as well");
    for (const auto& p : Params) {
        const auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0)
            throw EUsage("--param: \"" + p + "\" is not NAME=VALUE");
    }
    Record();
}

TBoundData::TBoundData(const TDataOptions& o) : Options(o) {
    TDataSetOptions open;
    open.Database = o.Database;
    open.SQL = o.SQL;
    open.Table = o.Table;
    open.CSVFile = o.CSVFile;
    for (const auto& p : o.Params) {
        const auto eq = p.find('=');
        open.Params.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    DataSet = OpenDataSetFromOptions(open);
    NeedField("--field", o.Field);
    DataSource = std::make_unique<TDataSource>(nullptr);
    DataSource->SetDataSet(DataSet.get());
}

void TBoundData::NeedField(const std::string& option, const std::string& field) const {
    if (DataSet->FindField(field)) return;
    std::string names;
    for (const auto& f : DataSet->GetFields()) names += (names.empty() ? "" : ", ") + f->GetFieldName();
    throw EUsage(option + ": " + DataSet->Describe() + " has no field \"" + field +
                 "\"; its fields are " + (names.empty() ? "none" : names));
}

std::string TBoundData::Value(const std::string& field) const {
    NeedField("--field", field);
    return DataSet->FieldByName(field).GetAsString();
}

TBoundData::~TBoundData() {
    // The source goes first, so the control's link hears of it and lets go.
    DataSource.reset();
    DataSet.reset();
}

void TBoundData::MoveToRecord() {
    const long record = Options.Record();
    if (record > 1 && DataSet->MoveBy(record - 1) != record - 1) {
        const long count = DataSet->GetRecordCount();
        throw EDatabaseError(DataSet->Describe() + ": there is no record " +
                             std::to_string(record) + ", the data has " + std::to_string(count) +
                             (count == 1 ? " record" : " records"));
    }
}

TPreparedBarcode::~TPreparedBarcode() = default;

TPreparedBarcode PrepareBarcode(const TSymbolOptions& symbol, const TDataOptions& data) {
    data.Check();
    TPreparedBarcode prepared;
    prepared.Type = *symbol.TypeChoice;
    if (!data.Given()) {
        const bool gs1 = symbol.Gs1Opt && symbol.Gs1Opt->count() > 0;
        const bool fim = IsFimType(prepared.Type.Type());
        if (!gs1 && !fim && (!symbol.TextOpt || symbol.TextOpt->count() == 0))
            throw EUsage("--text: give the text to encode, or take it from --db or --csv");
        prepared.Given = symbol.GivenText();
        if (!ComponentText(prepared.Type, prepared.Given))
            prepared.HostProblem = LengthProblem(prepared.Type, prepared.Given.size());
        prepared.Control = MakeBarcode(symbol);
        return prepared;
    }
    prepared.Data = std::make_unique<TBoundData>(data);
    prepared.Control = MakeBarcode(symbol, &prepared.Data->Source(), data.Field);
    prepared.Data->MoveToRecord();
    prepared.Given = prepared.Data->Value(data.Field);
    prepared.HostProblem = CompleteBoundText(*prepared.Control, prepared.Type, prepared.Given);
    return prepared;
}

}  // namespace barcd::cli
