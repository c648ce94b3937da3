#pragma once
// TCSVDataSet: a delimited text file, in UTF-8 (a byte order mark skipped) or the data set's
// Encoding, lines ending in CRLF or LF. The first record names the fields, or with Header off
// the fields are named "1", "2", ... and the first record is data. A field in double quotes
// may hold the delimiter, line breaks and doubled quotes. Empty lines between records are
// skipped. FileName "-" is standard input. Read-only; every field is text.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/data/DataSet.h"
#include "platform/core/Api.h"

namespace barcd {

// A record may hold at most this many fields (more is refused naming its line), and keeps at
// most this many bytes of values: a value past that is not kept, and its field says so. No
// file makes the reader (and the records a data set keeps) take more memory than this allows.
inline constexpr std::size_t MaxCSVRecordBytes = std::size_t{16} << 20;
inline constexpr std::size_t MaxCSVFields = 4096;

class BARCD_API TCSVDataSet final : public TDataSet {
public:
    // The delimiter found in the file: of ',', ';' and tab, the one that splits the first line
    // into the most fields and the next lines into as many.
    static constexpr char AutoDelimiter = '\0';

    explicit TCSVDataSet(TComponent* AOwner);
    ~TCSVDataSet() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    const std::string& GetFileName() const { return FileName; }
    void SetFileName(const std::string& Value);
    // As set: a character or AutoDelimiter.
    char GetDelimiter() const { return Delimiter; }
    void SetDelimiter(char Value);
    // The delimiter the open file is read with; as set when it is closed.
    char GetUsedDelimiter() const { return Used; }
    // As files store it: one character, or "auto"; "tab" is taken for a tab.
    std::string GetDelimiterText() const;
    void SetDelimiterText(const std::string& Value);
    bool GetHeader() const { return Header; }
    void SetHeader(bool Value);

    std::string Describe() const override;

protected:
    std::vector<TFieldDef> OpenCursor() override;
    bool FetchRecord(TRawRecord& record) override;
    void RewindCursor() override;
    void CloseCursor() override;
    long CountRecords() override;

private:
    struct TCursor;
    BARCD_LOCAL char FindDelimiter(TCursor& cursor);
    std::string FileName;
    char Delimiter = ',';
    char Used = ',';
    bool Header = true;
    std::unique_ptr<TCursor> Cursor;
};

// How a delimiter is named in messages: "," or "tab".
BARCD_API std::string DelimiterName(char delimiter);

}  // namespace barcd
