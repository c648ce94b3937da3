// TPrintBarcode bound to a database field: Text follows the current record's value, with
// leading zeros for EAN-13, ITF-14 and EAN-8. The control never writes to the field.
#include "Barcd4/PrintBarcode.h"
#include "symbology/BarCodeTraits.h"

namespace barcd {

std::string TPrintBarcode::GetDataField() const { return DataLink->GetFieldName(); }

void TPrintBarcode::SetDataField(const std::string& Value) { DataLink->SetFieldName(Value); }

TDataSource* TPrintBarcode::GetDataSource() const { return DataLink->GetDataSource(); }

void TPrintBarcode::SetDataSource(TDataSource* Value) { DataLink->SetDataSource(Value); }

void TPrintBarcode::DataChange(TObject*) {
    TField* field = DataLink->GetField();
    if (!field || !DataLink->GetDataSource()) return;
    // Each SetText redraws a visible control with a parent; the last drawing is padded.
    SetText(field->GetAsString());
    PadWithZeros(Traits(BarCodeType), [this] { return GetText(); },
                 [this](const std::string& padded) { SetText(padded); });
}

}  // namespace barcd
