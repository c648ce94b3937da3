#pragma once
// TField: one column of a data set, holding the current record's value as 8-bit Latin-1 text.
#include <string>

#include "platform/controls/Component.h"

namespace barcd {

class TDataSet;

enum class TFieldType { ftString, ftInteger, ftFloat, ftBlob };

// "text", "integer", "real", "blob".
const char* FieldTypeName(TFieldType type);

class TField : public TComponent {
public:
    TField(TDataSet& ADataSet, std::string AFieldName, TFieldType ADataType, int AIndex);

    TDataSet& GetDataSet() const { return DataSet; }
    const std::string& GetFieldName() const { return FieldName; }
    TFieldType GetDataType() const { return DataType; }
    int GetIndex() const { return Index; }

    bool IsNull() const { return Null; }
    // NULL reads as an empty string; a blob reads as its bytes, one character each.
    const std::string& GetAsString() const { return Value; }
    // Only while the data set is being edited; the text is Latin-1.
    void SetAsString(const std::string& AValue);
    // Makes the value NULL (same rule).
    void Clear();
    bool GetModified() const { return Modified; }

private:
    friend class TDataSet;
    void Load(bool ANull, std::string AValue);
    void Change(bool ANull, std::string AValue);

    TDataSet& DataSet;
    std::string FieldName;
    TFieldType DataType;
    int Index;
    bool Null = true;
    bool Modified = false;
    std::string Value;
};

}  // namespace barcd
