#pragma once
// TField: one column of a data set, holding the current record's value as the source gave it.
// Text is converted only when it is read: as Unicode (UTF-8) for what people read, or as the
// 8-bit Latin-1 text the components take. A value nobody reads is never looked at, so one
// that is not text in the data's encoding troubles no run that does not use it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/controls/Component.h"
#include "platform/core/Api.h"

namespace barcd {

class TDataSet;

enum class TFieldType { ftString, ftInteger, ftFloat, ftBlob };

// "text", "integer", "real", "blob".
BARCD_API const char* FieldTypeName(TFieldType type);

// The largest value a data set reads; a larger one is not read at all (its field reads as
// empty and says why).
inline constexpr std::size_t MaxFieldValueBytes = std::size_t{16} << 20;
// Why a value of that many bytes is not read: "the value is 20.0 MiB, larger than ...".
BARCD_API std::string ValueTooLargeProblem(std::uint64_t bytes);

class BARCD_API TField : public TComponent {
public:
    TField(TDataSet& ADataSet, std::string AFieldName, TFieldType ADataType, int AIndex);

    TDataSet& GetDataSet() const { return DataSet; }
    const std::string& GetFieldName() const { return FieldName; }
    TFieldType GetDataType() const { return DataType; }
    int GetIndex() const { return Index; }

    bool IsNull() const { return Null; }
    // The value as 8-bit Latin-1 text, as the components take it. NULL reads as an empty
    // string; a blob reads as its bytes, one character each; a character Latin-1 has no place
    // for reads as Latin1Substitute.
    const std::string& GetAsString() const;
    // The value as Unicode text in UTF-8: what captions, labels and file names show. Bytes that
    // are not text in the data's encoding read as U+FFFD; a blob's bytes as Latin-1.
    const std::string& GetAsUtf8() const;
    // Why the value is not the text it should be (bytes that are not text in the data's
    // encoding, a value too large to read), in words that follow the field's name; empty
    // when it is.
    std::string TextProblem() const;

    // Only while the data set is being edited; the text is Latin-1.
    void SetAsString(const std::string& AValue);
    // The same from UTF-8 text.
    void SetAsUtf8(const std::string& AValue);
    // Makes the value NULL (same rule).
    void Clear();
    bool GetModified() const { return Modified; }

private:
    friend class TDataSet;
    // Bytes in the data's encoding; AProblem: why the value could not be read.
    BARCD_LOCAL void Load(bool ANull, std::string ABytes, std::string AProblem = {});
    BARCD_LOCAL void Change(bool ANull, std::string AUtf8);
    // The value in the source's encoding, for writing it back.
    BARCD_LOCAL bool EncodedValue(std::string& out, std::string& problem) const;

    TDataSet& DataSet;
    std::string FieldName;
    TFieldType DataType;
    int Index;
    bool Null = true;
    bool Modified = false;
    bool Encoded = true;  // Bytes are in the data's encoding, not (yet) UTF-8
    std::string Problem;  // why the value could not be read
    std::string Bytes;
    mutable std::optional<std::string> Utf8;
    mutable std::optional<std::string> Latin1;
};

}  // namespace barcd
