/*
 * Turns the data options of a command line into a control bound to one record. AddTo registers the
 * options, Check refuses combinations the parser lets through, and TBoundData then opens the data
 * set and puts a data source over it. PrepareBarcode runs these steps in order for a single
 * symbol: check, open, bind the control, move to the record, judge its text, read its value. The
 * options must outlive the bound data, which keeps a reference to them and reads the record number
 * and query from it later.
 */
#include "cli/DataOptions.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/Numbers.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/core/Unicode.h"
#include "platform/data/CSVDataSet.h"
#include "platform/data/OpenDataSet.h"

namespace barcd::cli {

// A null text means the command has no text option, so there is nothing to exclude. The parser
// writes into the members of this object when it runs, so the object must stay in place until
// then.
void TDataOptions::AddTo(CLI::App& c, CLI::Option* text, bool withRecord) {
    DatabaseOpt = c.add_option("--db", Database, "SQLite database to take the text from")
                      ->type_name("FILE");
    if (text) DatabaseOpt->excludes(text);
    auto* sql = c.add_option("--sql", SQL, "With --db: one SELECT statement (:name parameters)")
                    ->type_name("SQL")
                    ->needs(DatabaseOpt);
    auto* table = c.add_option("--table", Table, "With --db: a table instead of --sql")
                      ->type_name("NAME")
                      ->needs(DatabaseOpt)
                      ->excludes(sql);
    c.add_option("--param", Params, "With --sql: NAME=VALUE for the parameter :NAME (repeatable)")
        ->type_name("NAME=VALUE")
        ->needs(sql);
    CSVOpt = c.add_option("--csv", CSVFile,
                          "CSV file to take the text from, its first line naming the fields "
                          "(- for standard input)")
                 ->type_name("FILE")
                 ->excludes(DatabaseOpt);
    LinesOpt = c.add_option("--lines", LinesFile,
                            "A file of one text a line (- for standard input): each line is a "
                            "record with the fields line and n (its line number)")
                   ->type_name("FILE")
                   ->excludes(DatabaseOpt)
                   ->excludes(CSVOpt);
    // Tied to no single source, because any of the three may supply the field; Check refuses
    // --field when none of them is given.
    FieldOpt = c.add_option("--field", Field,
                            "With --db or --csv: the field holding the text (with --lines: line)")
                   ->type_name("FIELD");
    c.add_option("--encoding", Encoding,
                 "The data's text encoding: utf-8 (the default), windows-1252, latin1, or "
                 "another iconv knows that keeps ASCII")
        ->type_name("NAME");
    auto* delimiter =
        c.add_option("--delimiter", Delimiter,
                     "With --csv: , ; tab, or auto (the default: of the three, the one that "
                     "splits the first line into the most fields and the next lines alike)")
            ->type_name(",|;|tab|auto")
            ->needs(CSVOpt);
    c.add_flag("--no-header", NoHeader,
               "With --csv: the first line is a record too; the fields are named 1, 2, ...")
        ->needs(CSVOpt);
    if (text) {
        CSVOpt->excludes(text);
        LinesOpt->excludes(text);
        FieldOpt->excludes(text);
    }
    // Without the option RecordText keeps its default "1", so Record() still gives a valid number
    // for commands that go through every record.
    if (withRecord)
        c.add_option("--record", RecordText, "With --db, --csv or --lines: the record to draw, from 1")
            ->type_name("NUMBER")
            ->capture_default_str();
    (void)table;
    (void)delimiter;
}

const std::string& TDataOptions::TextField() const {
    // Static because the function returns a reference: a local string would be gone when the
    // caller reads it. With --csv and no --field the result is the empty Field, which Check
    // refuses.
    static const std::string line = "line";
    return Field.empty() && !LinesFile.empty() ? line : Field;
}

long TDataOptions::Record() const {
    return static_cast<long>(IntegerOption("--record", RecordText, 1, 1'000'000'000'000));
}

namespace {

// Takes tab as a word or as the two characters \t, since a real tab is awkward to type in a shell.
// Length is counted in bytes: ";" is taken, while ";;", an empty text or a character of several
// UTF-8 bytes is refused. The quote and line breaks are refused because CSV gives them a meaning
// of their own.
char DelimiterOf(const std::string& text) {
    if (text == "auto") return TCSVDataSet::AutoDelimiter;
    if (text == "tab" || text == "\\t") return '\t';
    if (text.size() == 1 && text[0] != '"' && text[0] != '\n' && text[0] != '\r' && text[0] != '\0')
        return text[0];
    throw EUsage("--delimiter: \"" + text + "\" is not one: give , ; tab, auto or another "
                 "single character");
}

}  // namespace

void TDataOptions::Check() const {
    if (!Given()) {
        if (!Field.empty()) throw EUsage("--field: give --db, --csv or --lines to read it from");
        return;
    }
    if (TextField().empty()) throw EUsage("--field: name the field that holds the text");
    if (!Database.empty() && SQL.empty() && Table.empty())
        throw EUsage("--db: give --sql or --table as well");
    // The first = splits name from value: "id=" is an empty value and "id=a=b" gives the value
    // "a=b", but "=5" has no name and is refused.
    for (const auto& p : Params) {
        const auto eq = p.find('=');
        if (eq == std::string::npos || eq == 0)
            throw EUsage("--param: \"" + p + "\" is not NAME=VALUE");
    }
    if (!TTextEncoding::Find(Encoding))
        throw EUsage("--encoding: \"" + Encoding + "\" is not an encoding barcd can read (utf-8, "
                     "windows-1252, latin1, or another iconv knows that keeps ASCII)");
    // Called for its exception alone; the result is worked out again when the data is opened. A
    // bad delimiter is so reported before any file is touched, as is a bad record number below.
    DelimiterOf(Delimiter);
    if (CSVFile == "-" && LinesFile == "-")
        throw EUsage("--csv and --lines cannot both read standard input");
    Record();
}

// Needs options that have passed Check. A parameter without = would not fail here: the split would
// use the whole text as both name and value.
TBoundData::TBoundData(const TDataOptions& o) : Options(o) {
    TDataSetOptions open;
    open.Database = o.Database;
    open.SQL = o.SQL;
    open.Table = o.Table;
    open.CSVFile = o.CSVFile;
    open.LinesFile = o.LinesFile;
    open.Encoding = o.Encoding;
    open.Delimiter = DelimiterOf(o.Delimiter);
    open.Header = !o.NoHeader;
    for (const auto& p : o.Params) {
        const auto eq = p.find('=');
        open.Params.emplace_back(p.substr(0, eq), p.substr(eq + 1));
    }
    DataSet = OpenDataSetFromOptions(open);
    // Looked up before anything is bound, so a misspelt field is reported with the names there
    // are.
    NeedField("--field", o.TextField());
    DataSource = std::make_unique<TDataSource>(nullptr);
    DataSource->SetDataSet(DataSet.get());
}

void TBoundData::NeedField(const std::string& option, const std::string& field) const {
    if (DataSet->FindField(field)) return;
    std::string names;
    for (const auto& f : DataSet->GetFields()) names += (names.empty() ? "" : ", ") + f->GetFieldName();
    std::string message = option + ": " + DataSet->Describe() + " has no field \"" + field +
                          "\"; its fields are " + (names.empty() ? "none" : names);
    // For a CSV file the wrong delimiter is a likely cause, so the one used is named. A first line
    // "code;name" read with a comma gives one field called "code;name", and the message then ends
    // with "; try --delimiter ;".
    if (const auto* csv = dynamic_cast<const TCSVDataSet*>(DataSet.get())) {
        const char used = csv->GetUsedDelimiter();
        message += " (read with the delimiter " + DelimiterName(used);
        // One field whose name holds another delimiter: the file is split at that one.
        if (DataSet->FieldCount() == 1)
            for (const char other : {',', ';', '\t'})
                if (other != used &&
                    DataSet->GetFields()[0]->GetFieldName().find(other) != std::string::npos) {
                    message += "; try --delimiter " + std::string(other == '\t' ? "tab" : std::string(1, other));
                    break;
                }
        message += ")";
    }
    throw EUsage(message);
}

std::string TBoundData::Value(const std::string& field) const {
    // The message names --field whatever option the field came from; a caller that wants another
    // option named calls NeedField with it first.
    NeedField("--field", field);
    return DataSet->FieldByName(field).GetAsString();
}

std::string TBoundData::Utf8Value(const std::string& field) const {
    NeedField("--field", field);
    return DataSet->FieldByName(field).GetAsUtf8();
}

std::string TBoundData::SymbolTextProblem(const std::string& field, const TTypeChoice& type) const {
    NeedField("--field", field);
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return cli::SymbolTextProblem(DataSet->FieldByName(field), type);
}

namespace {

// No type's character set holds a character beyond ASCII, and the components' 8-bit text
// cannot hold most of them: such a character is the record's error. One within ASCII that
// the set does not hold is the verdict's to judge, since the component draws a fallback for
// it. A type that carries no text takes any.
bool InCharacterSet(const TTypeChoice& type, char32_t code) {
    return code < 0x80 || type.Traits().Characters == TCharacterSet::None;
}

}  // namespace

std::string TextCharacterProblem(const std::string& utf8, const TTypeChoice& type) {
    // Counts characters from 1 while i counts bytes. In "12é" the é starts at byte 2 and is
    // reported as character 3.
    std::size_t position = 1;
    for (std::size_t i = 0; i < utf8.size(); ++position) {
        const TUtf8Char c = NextUtf8(utf8, i);
        if (!c.Valid) return "character " + std::to_string(position) + " is not UTF-8";
        if (!InCharacterSet(type, c.Code))
            return "character " + std::to_string(position) + " " + DescribeCharacter(c.Code) +
                   " is not in the character set of " + std::string(type.Traits().Title);
        i += c.Length;
    }
    return {};
}

std::string SymbolTextProblem(const TField& field, const TTypeChoice& type) {
    const std::string where = "field \"" + field.GetFieldName() + "\": ";
    if (std::string problem = field.TextProblem(); !problem.empty()) {
        // Matches the wording of the field's own message, so a change to that wording would
        // silently drop the hint.
        if (problem.find("is not UTF-8") != std::string::npos)
            problem += " (for data in another encoding, name it: --encoding windows-1252)";
        return where + problem;
    }
    // Comes after TextProblem, so a blob is still refused when that finds fault, but its
    // characters are not held against the type's set.
    if (field.GetDataType() == TFieldType::ftBlob) return {};
    const std::string problem = TextCharacterProblem(field.GetAsUtf8(), type);
    return problem.empty() ? std::string() : where + problem;
}

TBoundData::~TBoundData() {
    // The source goes first, so the control's link hears of it and lets go.
    DataSource.reset();
    // The source holds a plain pointer to the data set, so the set must be the last to go.
    DataSet.reset();
}

std::string TBoundData::NoRecords() const {
    if (!Options.SQL.empty()) return DataSet->Describe() + ": the query returned no records";
    return DataSet->Describe() + " holds no records";
}

// The move is relative, so it is right only from the first record and must be made once.
void TBoundData::MoveToRecord() {
    if (DataSet->IsEmpty()) throw EDatabaseError(NoRecords());
    const long record = Options.Record();
    // Record 3 needs a move by 2. If the data has only 2 records the move falls short, and the
    // count goes into the message.
    if (record > 1 && DataSet->MoveBy(record - 1) != record - 1) {
        const long count = DataSet->GetRecordCount();
        throw EDatabaseError(DataSet->Describe() + ": there is no record " +
                             std::to_string(record) + ", the data has " + std::to_string(count) +
                             (count == 1 ? " record" : " records"));
    }
}

std::string StandardInputText(const std::string& option) {
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal cut the read short before any data came; the text read so far is kept and
            // the read is repeated.
            if (errno == EINTR) continue;
            throw EUsage(option + ": standard input cannot be read: " + std::strerror(errno));
        }
        text.append(buffer, static_cast<std::size_t>(n));
        // Tested after each block, so the text never grows more than one buffer past the limit. A
        // final line break still counts here.
        if (text.size() > MaxFieldValueBytes)
            throw EUsage(option + ": standard input holds more than " +
                         std::to_string(MaxFieldValueBytes >> 20) + " MiB");
    }
    // Newline first, then carriage return, so "123\r\n" becomes "123". Only one break goes:
    // "123\n\n" keeps its first newline.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
}

// Members go in reverse order of declaration, so the control is destroyed before the data it is
// bound to.
TPreparedBarcode::~TPreparedBarcode() = default;

// The symbol's TypeChoice must be set already, as it is read without a test. A text of the wrong
// length does not throw here but is left in HostProblem for the caller to act on.
TPreparedBarcode PrepareBarcode(const TSymbolOptions& symbol, const TDataOptions& data,
                                bool judgeText) {
    data.Check();
    TPreparedBarcode prepared;
    prepared.Type = *symbol.TypeChoice;
    if (!data.Given()) {
        const bool gs1 = symbol.Gs1Opt && symbol.Gs1Opt->count() > 0;
        const bool fim = IsFimType(prepared.Type.Type());
        // GS1 data and the FIM types do without --text, so only the other symbols are refused when
        // it is absent.
        if (!gs1 && !fim && (!symbol.TextOpt || symbol.TextOpt->count() == 0))
            throw EUsage("--text: give the text to encode, or take it from --db or --csv");
        prepared.Given = symbol.GivenText();
        if (!ComponentText(prepared.Type, prepared.Given))
            prepared.HostProblem = LengthProblem(prepared.Type, prepared.Given.size());
        prepared.Control = MakeBarcode(symbol);
        return prepared;
    }
    // Kept on the heap, so the source the control is bound to stays at the same address when the
    // result is moved to the caller.
    prepared.Data = std::make_unique<TBoundData>(data);
    prepared.Control = MakeBarcode(symbol, &prepared.Data->Source(), data.TextField());
    // Must come before the text is judged and read, since both look at the current record.
    prepared.Data->MoveToRecord();
    if (judgeText)
        if (const std::string problem =
                prepared.Data->SymbolTextProblem(data.TextField(), prepared.Type);
            !problem.empty())
            throw EFailed("record " + std::to_string(data.Record()) + ": " + problem);
    prepared.Given = prepared.Data->Value(data.TextField());
    prepared.HostProblem = CompleteBoundText(*prepared.Control, prepared.Type, prepared.Given);
    return prepared;
}

}  // namespace barcd::cli
