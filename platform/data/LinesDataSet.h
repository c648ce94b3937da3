#pragma once
// TLinesDataSet: a text file of one value a line, as lists of codes are kept: each line that
// is not empty is a record with the fields "line" (its text, without the line break) and "n"
// (its line number). UTF-8 (a byte order mark skipped) or the data set's Encoding; lines end
// in LF or CRLF. FileName "-" is standard input. Read-only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/data/DataSet.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TLinesDataSet final : public TDataSet {
public:
    explicit TLinesDataSet(TComponent* AOwner);
    ~TLinesDataSet() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    const std::string& GetFileName() const { return FileName; }
    void SetFileName(const std::string& Value);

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
    std::unique_ptr<TCursor> Cursor;
};

}  // namespace barcd
