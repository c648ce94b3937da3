/*
 * Turns delimited text into records for TDataSet's cursor calls. OpenCursor opens the file,
 * settles the delimiter, reads the first record for the field names and notes where the data
 * starts; FetchRecord then parses forward from there, and RewindCursor seeks back to it. Parsing
 * goes through one small reader class. Delimiter detection and record counting run readers of
 * their own over the same open file, so the cursor keeps its place. The settings can change only
 * while the data set is closed, and the cursor exists only between OpenCursor and CloseCursor.
 */
#include "platform/data/CSVDataSet.h"

#include <array>

#include "platform/data/TextInput.h"

namespace barcd {

namespace {

constexpr int End = TInputReader::End;

// Reads records of delimited text, a byte at a time through the reader's buffer.
class TCsvReader {
public:
    TCsvReader(std::shared_ptr<const TInputFile> file, char delimiter)
        : Input(std::move(file)), Delimiter(delimiter) {}

    void SkipByteOrderMark() { Input.SkipByteOrderMark(); }
    std::uint64_t Position() const { return Input.Position(); }
    void Seek(std::uint64_t position, long line) {
        Input.Seek(position);
        Line = line;
    }
    long GetLine() const { return Line; }

    // False at the end of the file, or with error set for a record that cannot be read.
    bool Read(std::vector<TRawValue>& values, long& startLine, std::string& error) {
        // error is written on failure but not cleared here, so the caller passes it in empty;
        // after false, an error still empty means the end of the file.
        values.clear();
        int c = Input.Peek();
        // Empty lines between records carry nothing.
        while (c == '\n' || c == '\r') {
            Input.Take();
            if (c == '\r' && Input.Peek() == '\n') Input.Take();
            ++Line;
            c = Input.Peek();
        }
        if (c == End) return false;
        // Taken after the empty lines are skipped: with two of them ahead of the first record,
        // startLine is 3.
        startLine = Line;
        std::size_t kept = 0;  // bytes of values kept for this record
        std::uint64_t oversize = 0;  // bytes of a value past what is kept, only counted
        bool recordFull = false;     // ... because the record keeps no more
        TRawValue value;
        value.Null = false;
        // Adds a byte to the value unless it has grown past what a value and a record keep;
        // then only its size is counted.
        auto add = [&](int ch) {
            if (oversize == 0 && value.Bytes.size() < MaxFieldValueBytes && kept < MaxCSVRecordBytes) {
                value.Bytes += static_cast<char>(ch);
                ++kept;
                return;
            }
            // The first byte that does not fit. The bytes kept so far become a count and their
            // room goes back to the record: with 10 bytes held, oversize becomes 10 and then 11,
            // and kept drops by 10. recordFull tells the two limits apart; when both are reached
            // at once, the value's own limit is reported.
            if (oversize == 0) {
                recordFull = value.Bytes.size() < MaxFieldValueBytes;
                oversize = value.Bytes.size();
                kept -= value.Bytes.size();
                value.Bytes = std::string();
            }
            ++oversize;
        };
        while (true) {
            c = Input.Take();
            // A quote opens a quoted field only as the field's first byte; in ab"c it is kept as
            // an ordinary character.
            if (c == '"' && value.Bytes.empty() && oversize == 0) {
                // Quoted: up to the closing quote; a doubled quote is one quote.
                while (true) {
                    c = Input.Take();
                    if (c == End) {
                        error = "line " + std::to_string(startLine) +
                                ": a quoted field is not closed before the end of the file";
                        return false;
                    }
                    if (c == '"') {
                        if (Input.Peek() != '"') break;
                        Input.Take();
                    }
                    // CRLF is counted once, at its LF, so a quoted value with line breaks keeps
                    // later line numbers right. The bytes themselves are added unchanged.
                    if (c == '\n' || (c == '\r' && Input.Peek() != '\n')) ++Line;
                    add(c);
                }
                c = LineEnd(Input.Take());
                if (c != Delimiter && c != '\n' && c != End) {
                    error = "line " + std::to_string(Line) +
                            ": text after the closing quote of field " +
                            std::to_string(values.size() + 1);
                    return false;
                }
            } else {
                while (c != Delimiter && c != '\n' && c != '\r' && c != End) {
                    add(c);
                    c = Input.Take();
                }
                c = LineEnd(c);
            }
            if (values.size() == MaxCSVFields) {
                error = "line " + std::to_string(startLine) + ": more than " +
                        std::to_string(MaxCSVFields) + " fields";
                return false;
            }
            if (recordFull)
                value.Problem = "its record is larger than the " +
                                std::to_string(MaxCSVRecordBytes >> 20) +
                                " MiB a record is read up to";
            else if (oversize > 0)
                value.Problem = ValueTooLargeProblem(oversize);
            values.push_back(std::move(value));
            value = TRawValue();
            value.Null = false;
            oversize = 0;
            recordFull = false;
            if (c == '\n') {
                ++Line;
                return true;
            }
            // The last record needs no line break after it. If it ends in a delimiter it gets a
            // last empty field, so "a," gives two fields.
            if (c == End) return true;
        }
    }

private:
    // A line ends in LF, CRLF or a CR alone (as older Mac programs write); each reads as LF.
    int LineEnd(int c) {
        // Takes the LF of a CRLF along, or the next read would see it as an empty line and count
        // the line twice.
        if (c != '\r') return c;
        if (Input.Peek() == '\n') Input.Take();
        return '\n';
    }

    TInputReader Input;
    char Delimiter;
    long Line = 1;
};

std::string FieldsText(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}

// Lines looked at to find the delimiter, after the first.
constexpr int DelimiterSampleRecords = 20;

}  // namespace

std::string DelimiterName(char delimiter) {
    if (delimiter == '\t') return "tab";
    if (delimiter == TCSVDataSet::AutoDelimiter) return "auto";
    return std::string("\"") + delimiter + "\"";
}

// What exists only while the file is open. DataStart and DataStartLine mark the first data record,
// after the header if there is one, and FieldCount is what later records must match.
struct TCSVDataSet::TCursor {
    std::shared_ptr<const TInputFile> File;
    std::unique_ptr<TCsvReader> Reader;
    std::size_t FieldCount = 0;
    std::uint64_t DataStart = 0;
    long DataStartLine = 1;
};

TCSVDataSet::TCSVDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TCSVDataSet::~TCSVDataSet() = default;

void TCSVDataSet::SetFileName(const std::string& Value) {
    CheckInactive("FileName");
    FileName = Value;
}

void TCSVDataSet::SetDelimiter(char Value) {
    CheckInactive("Delimiter");
    Delimiter = Value;
    Used = Value;
}

void TCSVDataSet::SetHeader(bool Value) {
    CheckInactive("Header");
    Header = Value;
}

std::string TCSVDataSet::Describe() const {
    if (IsStandardInputName(FileName)) return "standard input";
    return FileName.empty() ? std::string("CSV data set") : FileName;
}

// Parses the start of the file once per candidate and compares the results. A candidate is steady
// if the first record has more than one field and up to 20 more records have as many; reaching the
// end of the file early still counts, a read error does not. For the lines a;b,c;d and 1;2,3;4
// both comma (2 fields) and semicolon (3 fields) are steady, and semicolon wins. On a tie the
// earlier candidate stays, and an empty file or a single column gives a comma.
char TCSVDataSet::FindDelimiter(TCursor& c) {
    char best = ',';
    std::size_t bestFields = 0;
    bool bestSteady = false;
    for (const char candidate : {',', ';', '\t'}) {
        TCsvReader reader(c.File, candidate);
        if (GetTextEncoding().IsUtf8()) reader.SkipByteOrderMark();
        std::vector<TRawValue> values;
        std::string error;
        long line = 0;
        if (!reader.Read(values, line, error)) continue;
        const std::size_t fields = values.size();
        bool steady = fields > 1;
        for (int n = 0; steady && n < DelimiterSampleRecords; ++n) {
            if (!reader.Read(values, line, error)) {
                steady = error.empty();
                break;
            }
            steady = values.size() == fields;
        }
        // One that splits every line alike wins over one that does not; then the most fields.
        if ((steady && !bestSteady) || (steady == bestSteady && fields > bestFields)) {
            best = candidate;
            bestFields = fields;
            bestSteady = steady;
        }
    }
    return best;
}

std::vector<TFieldDef> TCSVDataSet::OpenCursor() {
    if (FileName.empty()) Fail("no FileName is set");
    if (Delimiter == '"' || Delimiter == '\n' || Delimiter == '\r')
        Fail("the delimiter cannot be a quote or a line break");
    std::string error;
    // Built in a local and moved to Cursor at the end, so a failure on the way leaves no half-open
    // cursor behind.
    auto c = std::make_unique<TCursor>();
    c->File = TInputFile::Open(FileName, error);
    if (!c->File) Fail(error);
    Used = Delimiter == AutoDelimiter ? FindDelimiter(*c) : Delimiter;
    c->Reader = std::make_unique<TCsvReader>(c->File, Used);
    if (GetTextEncoding().IsUtf8()) c->Reader->SkipByteOrderMark();
    c->DataStart = c->Reader->Position();
    c->DataStartLine = c->Reader->GetLine();
    std::vector<TRawValue> first;
    long line = 0;
    if (!c->Reader->Read(first, line, error)) {
        // With Header off an empty file is allowed: first stays empty, and the data set opens with
        // no fields and no records.
        if (!error.empty()) Fail(error);
        if (Header) Fail("the file is empty; its first line must name the fields");
    }
    c->FieldCount = first.size();
    std::vector<TFieldDef> defs;
    for (std::size_t i = 0; i < first.size(); ++i) {
        std::string name;
        if (!Header) name = std::to_string(i + 1);
        else if (!first[i].Problem.empty()) Fail("line 1: a field's name is too large: " + first[i].Problem);
        else GetTextEncoding().ToUtf8(first[i].Bytes, name);
        defs.push_back({std::move(name), TFieldType::ftString});
    }
    if (Header) {
        c->DataStart = c->Reader->Position();
        c->DataStartLine = c->Reader->GetLine();
    } else {
        // The first record was read only to count its fields; going back lets it be fetched again
        // as data.
        c->Reader->Seek(c->DataStart, c->DataStartLine);
    }
    Cursor = std::move(c);
    return defs;
}

bool TCSVDataSet::FetchRecord(TRawRecord& record) {
    std::string error;
    long line = 0;
    if (!Cursor->Reader->Read(record.Values, line, error)) {
        if (!error.empty()) Fail(error);
        return false;
    }
    // Each record must have as many fields as the first. The message names the delimiter as well,
    // because reading with the wrong one also shows up as a wrong count.
    if (record.Values.size() != Cursor->FieldCount)
        Fail("line " + std::to_string(line) + ": " + FieldsText(record.Values.size()) + ", " +
             (Header ? "the header has " : "the first line has ") +
             std::to_string(Cursor->FieldCount) + " (read with the delimiter " +
             DelimiterName(Used) + ")");
    record.Line = line;
    return true;
}

void TCSVDataSet::RewindCursor() { Cursor->Reader->Seek(Cursor->DataStart, Cursor->DataStartLine); }

void TCSVDataSet::CloseCursor() {
    Cursor.reset();
    Used = Delimiter;
}

long TCSVDataSet::CountRecords() {
    TCsvReader counter(Cursor->File, Used);
    counter.Seek(Cursor->DataStart, Cursor->DataStartLine);
    std::vector<TRawValue> values;
    std::string error;
    long line = 0;
    long count = 0;
    while (counter.Read(values, line, error)) ++count;
    if (!error.empty()) Fail(error);
    return count;
}

}  // namespace barcd

namespace barcd {

std::string TCSVDataSet::GetDelimiterText() const {
    return Delimiter == AutoDelimiter ? std::string("auto") : std::string(1, Delimiter);
}

// A NUL is refused because it is the value of AutoDelimiter and would turn on detection unasked.
// GetDelimiterText gives a tab as the tab character itself, which is accepted here as one
// character.
void TCSVDataSet::SetDelimiterText(const std::string& Value) {
    if (Value == "auto") return SetDelimiter(AutoDelimiter);
    if (Value == "tab") return SetDelimiter('\t');
    if (Value.size() != 1 || Value[0] == '\0')
        throw EPropertyError("takes one character, \"tab\" or \"auto\", not \"" + Value + "\"");
    SetDelimiter(Value[0]);
}

const TClassInfo& TCSVDataSet::ClassInfo() {
    using T = TCSVDataSet;
    static const TClassInfo info{
        "TCSVDataSet",
        &TDataSet::ClassInfo(),
        {
            FileNameProperty<&T::GetFileName, &T::SetFileName>("FileName"),
            StringProperty<&T::GetDelimiterText, &T::SetDelimiterText>("Delimiter",
                                                                        std::string(",")),
            BooleanProperty<&T::GetHeader, &T::SetHeader>("Header", true),
        },
        [](TComponent* owner) -> TComponent* { return new TCSVDataSet(owner); }};
    return info;
}

}  // namespace barcd
