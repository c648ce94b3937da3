#include "platform/data/Field.h"

#include "platform/data/DataSet.h"

namespace barcd {

const char* FieldTypeName(TFieldType type) {
    switch (type) {
        case TFieldType::ftString: return "text";
        case TFieldType::ftInteger: return "integer";
        case TFieldType::ftFloat: return "real";
        case TFieldType::ftBlob: return "blob";
    }
    return "text";
}

TField::TField(TDataSet& ADataSet, std::string AFieldName, TFieldType ADataType, int AIndex)
    : TComponent(nullptr),
      DataSet(ADataSet),
      FieldName(std::move(AFieldName)),
      DataType(ADataType),
      Index(AIndex) {}

void TField::Load(bool ANull, std::string AValue) {
    Null = ANull;
    Value = ANull ? std::string() : std::move(AValue);
    Modified = false;
}

void TField::Change(bool ANull, std::string AValue) {
    DataSet.CheckEditing(*this);
    Null = ANull;
    Value = ANull ? std::string() : std::move(AValue);
    Modified = true;
    DataSet.FieldChanged(*this);
}

void TField::SetAsString(const std::string& AValue) { Change(false, AValue); }

void TField::Clear() { Change(true, {}); }

}  // namespace barcd
