#pragma once
// Where a symbol's text comes from when it is not given: a record of a database query or
// table, of a CSV file or of a file of lines, read through a data source bound to the
// control's DataField.
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "Barcd4/PrintBarcode.h"
#include "render/TypeNames.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

namespace barcd::cli {

struct TDataOptions {
    std::string Database;
    std::string SQL;
    std::string Table;
    std::vector<std::string> Params;  // NAME=VALUE, as given
    std::string CSVFile;   // "-": standard input
    std::string LinesFile; // "-": standard input
    std::string Field;     // "line" for --lines when not given
    std::string RecordText = "1";
    std::string Encoding = "utf-8";
    std::string Delimiter = "auto";
    bool NoHeader = false;

    CLI::Option* DatabaseOpt = nullptr;
    CLI::Option* CSVOpt = nullptr;
    CLI::Option* LinesOpt = nullptr;
    CLI::Option* FieldOpt = nullptr;

    // The data options, each excluding textOption (when there is one); --record only for
    // commands that draw one record.
    void AddTo(CLI::App& command, CLI::Option* textOption, bool withRecord = true);
    bool Given() const { return !Database.empty() || !CSVFile.empty() || !LinesFile.empty(); }
    // EUsage for options that do not go together or a record number that is not one.
    void Check() const;
    long Record() const;
    // The field holding the symbol's text: --field, or "line" for --lines.
    const std::string& TextField() const;
};

// The data set opened on its first record, with a data source over it. EDatabaseError when
// it cannot be opened; EUsage naming the fields there are when it has no field Field.
class TBoundData {
public:
    explicit TBoundData(const TDataOptions& options);
    ~TBoundData();
    TDataSource& Source() { return *DataSource; }
    TDataSet& Data() { return *DataSet; }
    // The current record's value of a field, Latin-1; EUsage naming the fields there are
    // when the data set has no such field (option names the option that asked for it).
    std::string Value(const std::string& field) const;
    // The same in UTF-8, for captions, names and messages.
    std::string Utf8Value(const std::string& field) const;
    // Why the current record's value of field cannot be the text of a symbol of this type:
    // it is not text, or it holds a character outside the type's character set. One line
    // naming the field, the character and its position; empty when it can.
    std::string SymbolTextProblem(const std::string& field, const TTypeChoice& type) const;
    // EUsage naming the option and the fields there are when there is no such field.
    void NeedField(const std::string& option, const std::string& field) const;
    // Moves to the record asked for; EDatabaseError naming the count when there is none, and
    // saying so when there is no record at all.
    void MoveToRecord();
    // "shop.db: the query returned no records", "codes.csv holds no records".
    std::string NoRecords() const;

private:
    const TDataOptions& Options;
    std::unique_ptr<TDataSet> DataSet;
    std::unique_ptr<TDataSource> DataSource;
};

struct TSymbolOptions;

// Why the value of field cannot be the text of a symbol of this type (see
// TBoundData::SymbolTextProblem); empty when it can.
std::string SymbolTextProblem(const TField& field, const TTypeChoice& type);
// Why text (UTF-8) cannot be: which character is outside the type's character set.
std::string TextCharacterProblem(const std::string& utf8, const TTypeChoice& type);

// All of standard input as one text (at most MaxFieldValueBytes), without one line break at
// its end. EUsage naming the option when it cannot be read or is too long.
std::string StandardInputText(const std::string& option);

// A control ready to draw: configured from the symbol options and, when data is given,
// bound to it and moved to the record asked for.
struct TPreparedBarcode {
    std::unique_ptr<TBoundData> Data;
    std::unique_ptr<TPrintBarcode> Control;
    TTypeChoice Type;
    std::string Given;        // the text as given or as the field holds it, Latin-1
    std::string HostProblem;  // why barcd will not draw it (a length its type does not take)
    TPreparedBarcode() = default;
    TPreparedBarcode(TPreparedBarcode&&) = default;
    ~TPreparedBarcode();
};

// Text and data exclude each other, and one of them is needed (EUsage otherwise). With
// judgeText, a record whose text is outside the type's character set (SymbolTextProblem) is
// EFailed; without it the control takes the record as the binding gives it, to show what the
// component draws.
TPreparedBarcode PrepareBarcode(const TSymbolOptions& symbol, const TDataOptions& data,
                                bool judgeText = true);

}  // namespace barcd::cli
