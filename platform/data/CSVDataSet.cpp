#include "platform/data/CSVDataSet.h"

#include <filesystem>
#include <fstream>

namespace barcd {

namespace {

constexpr std::size_t ReadBufferSize = 1 << 16;

// Reads records from a file, one character at a time through the stream's buffer.
class TCsvReader {
public:
    TCsvReader(const std::string& path, char delimiter) : Delimiter(delimiter) {
        Buffer.pubsetbuf(Storage.get(), ReadBufferSize);
        Opened = Buffer.open(path, std::ios::in | std::ios::binary) != nullptr;
    }
    bool IsOpen() const { return Opened; }

    void SkipByteOrderMark() {
        static const char bom[] = "\xEF\xBB\xBF";
        for (int i = 0; i < 3; ++i)
            if (Buffer.sgetc() != static_cast<unsigned char>(bom[i])) {
                Buffer.pubseekpos(0, std::ios::in);
                return;
            } else {
                Buffer.sbumpc();
            }
    }
    std::streampos Position() { return Buffer.pubseekoff(0, std::ios::cur, std::ios::in); }
    void Seek(std::streampos position, long line) {
        Buffer.pubseekpos(position, std::ios::in);
        Line = line;
    }
    long GetLine() const { return Line; }

    // False at the end of the file. Errors are returned as text for the caller to name.
    bool Read(std::vector<std::string>& fields, long& startLine, std::string& error) {
        using traits = std::char_traits<char>;
        const int eof = traits::eof();
        fields.clear();
        int c = Buffer.sgetc();
        // Empty lines between records carry nothing.
        while (c == '\n' || c == '\r') {
            Buffer.sbumpc();
            if (c == '\r' && Buffer.sgetc() == '\n') Buffer.sbumpc();
            ++Line;
            c = Buffer.sgetc();
        }
        if (c == eof) return false;
        startLine = Line;
        std::size_t recordBytes = 0;
        auto tooLong = [&] {
            error = "line " + std::to_string(startLine) + ": the record is larger than " +
                    std::to_string(MaxCSVRecordBytes >> 20) + " MiB";
            return false;
        };
        std::string field;
        while (true) {
            c = Buffer.sbumpc();
            if (c == '"' && field.empty()) {
                // Quoted: up to the closing quote; a doubled quote is one quote.
                while (true) {
                    c = Buffer.sbumpc();
                    if (c == eof) {
                        error = "line " + std::to_string(startLine) +
                                ": a quoted field is not closed before the end of the file";
                        return false;
                    }
                    if (++recordBytes > MaxCSVRecordBytes) return tooLong();
                    if (c == '"') {
                        if (Buffer.sgetc() == '"') {
                            Buffer.sbumpc();
                            field += '"';
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++Line;
                    field += static_cast<char>(c);
                }
                c = Buffer.sbumpc();
                if (c == '\r' && Buffer.sgetc() == '\n') c = Buffer.sbumpc();
                if (c != Delimiter && c != '\n' && c != eof) {
                    error = "line " + std::to_string(Line) +
                            ": text after the closing quote of field " +
                            std::to_string(fields.size() + 1);
                    return false;
                }
            } else {
                while (c != Delimiter && c != '\n' && c != eof) {
                    if (++recordBytes > MaxCSVRecordBytes) return tooLong();
                    field += static_cast<char>(c);
                    c = Buffer.sbumpc();
                }
                if (c == '\n' && !field.empty() && field.back() == '\r') field.pop_back();
                if (c == eof && !field.empty() && field.back() == '\r') field.pop_back();
            }
            if (++recordBytes > MaxCSVRecordBytes) return tooLong();  // the delimiter
            if (fields.size() == MaxCSVFields) {
                error = "line " + std::to_string(startLine) + ": more than " +
                        std::to_string(MaxCSVFields) + " fields";
                return false;
            }
            fields.push_back(std::move(field));
            field.clear();
            if (c == '\n') {
                ++Line;
                return true;
            }
            if (c == eof) return true;
        }
    }

private:
    std::unique_ptr<char[]> Storage = std::make_unique<char[]>(ReadBufferSize);
    std::filebuf Buffer;
    bool Opened = false;
    char Delimiter;
    long Line = 1;
};

std::string FieldsText(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " field" : " fields");
}

}  // namespace

struct TCSVDataSet::TCursor {
    TCursor(const std::string& path, char delimiter) : Reader(path, delimiter) {}
    TCsvReader Reader;
    std::size_t FieldCount = 0;
    std::streampos DataStart;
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
}

std::string TCSVDataSet::Describe() const {
    return FileName.empty() ? std::string("CSV data set") : FileName;
}

std::vector<TFieldDef> TCSVDataSet::OpenCursor() {
    if (FileName.empty()) Fail("no FileName is set");
    if (Delimiter == '"' || Delimiter == '\n' || Delimiter == '\r' || Delimiter == '\0')
        Fail("the delimiter cannot be a quote, a line break or NUL");
    std::error_code ec;
    if (!std::filesystem::exists(FileName, ec)) Fail("no such file");
    if (std::filesystem::is_directory(FileName, ec)) Fail("is a directory, not a CSV file");
    auto c = std::make_unique<TCursor>(FileName, Delimiter);
    if (!c->Reader.IsOpen()) Fail("cannot be read");
    c->Reader.SkipByteOrderMark();
    std::vector<std::string> header;
    long line = 0;
    std::string error;
    if (!c->Reader.Read(header, line, error)) {
        if (!error.empty()) Fail(error);
        Fail("the file is empty; its first line must name the fields");
    }
    c->FieldCount = header.size();
    c->DataStart = c->Reader.Position();
    c->DataStartLine = c->Reader.GetLine();
    std::vector<TFieldDef> defs;
    for (auto& name : header) defs.push_back({std::move(name), TFieldType::ftString});
    Cursor = std::move(c);
    return defs;
}

bool TCSVDataSet::FetchRecord(TRawRecord& record) {
    std::vector<std::string> fields;
    std::string error;
    long line = 0;
    if (!Cursor->Reader.Read(fields, line, error)) {
        if (!error.empty()) Fail(error);
        return false;
    }
    if (fields.size() != Cursor->FieldCount)
        Fail("line " + std::to_string(line) + ": " + FieldsText(fields.size()) +
             ", the header has " + std::to_string(Cursor->FieldCount));
    record.Line = line;
    record.Values.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        record.Values[i].Null = false;
        record.Values[i].Bytes = std::move(fields[i]);
    }
    return true;
}

void TCSVDataSet::RewindCursor() { Cursor->Reader.Seek(Cursor->DataStart, Cursor->DataStartLine); }

void TCSVDataSet::CloseCursor() { Cursor.reset(); }

long TCSVDataSet::CountRecords() {
    TCsvReader counter(FileName, Delimiter);
    if (!counter.IsOpen()) Fail("cannot be read");
    counter.Seek(Cursor->DataStart, Cursor->DataStartLine);
    std::vector<std::string> fields;
    std::string error;
    long line = 0;
    long count = 0;
    while (counter.Read(fields, line, error)) ++count;
    if (!error.empty()) Fail(error);
    return count;
}

}  // namespace barcd

namespace barcd {

void TCSVDataSet::SetDelimiterText(const std::string& Value) {
    if (Value.size() != 1)
        throw EPropertyError("takes one character, not \"" + Value + "\"");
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
        },
        [](TComponent* owner) -> TComponent* { return new TCSVDataSet(owner); }};
    return info;
}

}  // namespace barcd
