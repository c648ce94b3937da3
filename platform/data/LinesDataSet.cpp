/*
 * Reads a text file or standard input one line at a time and gives each non-empty line as a record
 * with its number. OpenCursor notes where the text begins, FetchRecord takes the next line from
 * there on, and RewindCursor returns to that place. CountRecords runs the same ReadLine through a
 * second reader, so its count follows the same rules and leaves the current position alone. These
 * last three use Cursor unchecked and need OpenCursor to have succeeded.
 */
#include "platform/data/LinesDataSet.h"

#include "platform/data/TextInput.h"

namespace barcd {

namespace {

// The next line that is not empty: its text (at most MaxFieldValueBytes kept, the rest
// counted) and its number. False at the end of the file.
bool ReadLine(TInputReader& input, long& line, TRawValue& value, long& number) {
    // Empty lines are counted but not returned: "A", an empty line and "B" give A with number 1
    // and B with number 3.
    while (true) {
        value = TRawValue();
        value.Null = false;
        std::uint64_t length = 0;
        int c = input.Take();
        // Tested before the line is counted, so a line break at the very end adds no line. A last
        // line without a break is still returned, as the inner loop stops at End too.
        if (c == TInputReader::End) return false;
        ++line;
        // A line ends in LF, CRLF or a CR alone.
        while (c != '\n' && c != '\r' && c != TInputReader::End) {
            if (length++ < MaxFieldValueBytes) value.Bytes += static_cast<char>(c);
            c = input.Take();
        }
        if (c == '\r' && input.Peek() == '\n') input.Take();
        if (length == 0) continue;
        if (length > MaxFieldValueBytes) {
            // The part already kept is dropped, so a cut-off text cannot pass for the whole value.
            value.Bytes = std::string();
            value.Problem = ValueTooLargeProblem(length);
        }
        number = line;
        return true;
    }
}

}  // namespace

struct TLinesDataSet::TCursor {
    explicit TCursor(std::shared_ptr<const TInputFile> file) : File(file), Input(std::move(file)) {}
    std::shared_ptr<const TInputFile> File;
    TInputReader Input;
    // The position after a skipped byte order mark; going back to 0 instead would put the mark
    // into the first line.
    std::uint64_t DataStart = 0;
    long Line = 0;  // lines read so far
};

TLinesDataSet::TLinesDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TLinesDataSet::~TLinesDataSet() = default;

void TLinesDataSet::SetFileName(const std::string& Value) {
    CheckInactive("FileName");
    FileName = Value;
}

std::string TLinesDataSet::Describe() const {
    if (IsStandardInputName(FileName)) return "standard input";
    return FileName.empty() ? std::string("lines data set") : FileName;
}

std::vector<TFieldDef> TLinesDataSet::OpenCursor() {
    if (FileName.empty()) Fail("no FileName is set");
    std::string error;
    auto file = TInputFile::Open(FileName, error);
    if (!file) Fail(error);
    auto c = std::make_unique<TCursor>(std::move(file));
    if (GetTextEncoding().IsUtf8()) c->Input.SkipByteOrderMark();
    c->DataStart = c->Input.Position();
    // Stored last, so a failure above leaves no half-built cursor behind.
    Cursor = std::move(c);
    return {{"line", TFieldType::ftString}, {"n", TFieldType::ftInteger}};
}

bool TLinesDataSet::FetchRecord(TRawRecord& record) {
    TRawValue text;
    long number = 0;
    if (!ReadLine(Cursor->Input, Cursor->Line, text, number)) return false;
    TRawValue n;
    n.Null = false;
    n.Bytes = std::to_string(number);
    record.Values = {std::move(text), std::move(n)};
    record.Line = number;
    return true;
}

void TLinesDataSet::RewindCursor() {
    Cursor->Input.Seek(Cursor->DataStart);
    // The count restarts with the text, or "n" would run on from the last line read.
    Cursor->Line = 0;
}

void TLinesDataSet::CloseCursor() { Cursor.reset(); }

long TLinesDataSet::CountRecords() {
    TInputReader counter(Cursor->File);
    counter.Seek(Cursor->DataStart);
    long line = 0, number = 0, count = 0;
    TRawValue text;
    while (ReadLine(counter, line, text, number)) ++count;
    return count;
}

}  // namespace barcd

namespace barcd {

const TClassInfo& TLinesDataSet::ClassInfo() {
    using T = TLinesDataSet;
    static const TClassInfo info{
        "TLinesDataSet",
        &TDataSet::ClassInfo(),
        {FileNameProperty<&T::GetFileName, &T::SetFileName>("FileName")},
        [](TComponent* owner) -> TComponent* { return new TLinesDataSet(owner); }};
    return info;
}

}  // namespace barcd
