#pragma once
// TCSVDataSet: a delimited text file, UTF-8 with or without a byte order mark, lines ending
// in CRLF or LF. The first record names the fields. A field in double quotes may hold the
// delimiter, line breaks and doubled quotes. Empty lines between records are skipped.
// Read-only; every field is text.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/data/DataSet.h"

namespace barcd {

// A record (all its fields, as the file holds them) may be at most this long and hold at most
// this many fields; a larger one is refused before more of it is read, so no file makes the
// reader (and the records a data set keeps) take more memory than this allows.
inline constexpr std::size_t MaxCSVRecordBytes = std::size_t{16} << 20;
inline constexpr std::size_t MaxCSVFields = 4096;

class TCSVDataSet final : public TDataSet {
public:
    explicit TCSVDataSet(TComponent* AOwner);
    ~TCSVDataSet() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    const std::string& GetFileName() const { return FileName; }
    void SetFileName(const std::string& Value);
    char GetDelimiter() const { return Delimiter; }
    void SetDelimiter(char Value);
    // The delimiter as files store it: a string of one character.
    std::string GetDelimiterText() const { return std::string(1, Delimiter); }
    void SetDelimiterText(const std::string& Value);

    std::string Describe() const override;

protected:
    std::vector<TFieldDef> OpenCursor() override;
    bool FetchRecord(TRawRecord& record) override;
    void RewindCursor() override;
    void CloseCursor() override;
    long CountRecords() override;

private:
    struct TCursor;
    std::string FileName;
    char Delimiter = ',';
    std::unique_ptr<TCursor> Cursor;
};

}  // namespace barcd
