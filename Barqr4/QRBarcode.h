#pragma once
// TQRBarcode: the barcode element of band reports. Shows its symbol in the designer at the
// screen's resolution and prints it, in a report run, at the report printer's resolution,
// taking its text from a data set's field.
#include <string>

#include "platform/data/DataSet.h"
#include "platform/report/Printable.h"
#include "symbology/BarcodeOwner.h"
#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TQRBarcode : public TQRPrintable, public IBarcodeOwner {
public:
    // Declared defaults, written once: the constructor and the property description use them.
    static constexpr TBarCodeType DefaultBarCodeType = TBarCodeType::Code39;
    static constexpr bool DefaultClearZone = true;
    static constexpr TColor DefaultBarColor = clBlack;
    static constexpr const char* InitialText = "12";
    static constexpr int MinimumWidth = 120;  // screen pixels

    explicit TQRBarcode(TComponent* AOwner);
    ~TQRBarcode() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    // Text is the control's own text (GetText); kept to MaxTextLength characters and up to a NUL.
    void SetText(const std::string& Value);
    TBarCodeType GetBarCodeType() const override { return BarCodeType; }
    void SetBarCodeType(TBarCodeType Value);
    bool GetClearZone() const override { return ClearZone; }
    void SetClearZone(bool Value) { ClearZone = Value; }
    // The pixel bounds in inches at the screen's resolution.
    double GetHeightInInches() const;
    void SetHeightInInches(double Value);
    double GetWidthInInches() const;
    void SetWidthInInches(double Value);
    double GetTopInInches() const;
    void SetTopInInches(double Value);
    double GetLeftInInches() const;
    void SetLeftInInches(double Value);
    TColor GetBarColor() const override { return BarColor; }
    void SetBarColor(TColor Value);
    const std::string& GetDataField() const { return DataField; }
    // Looks the field up at once.
    void SetDataField(const std::string& Value);
    // Assigning it alone looks nothing up; the next Loaded, Prepare or SetDataField does.
    TDataSet* GetDataSet() const { return DataSet; }
    void SetDataSet(TDataSet* Value);
    // The field found under DataField, or none. Cleared when it or its data set goes away.
    TField* GetBoundField() const { return BoundField; }

    void Loaded() override;
    void Prepare() override;
    void Paint() override;
    // The field's value (padded for EAN-13, ITF-14 and EAN-8) becomes Text; the element
    // moves to its place in printer pixels, draws there, and moves back.
    void Print(long double OffsetX, long double OffsetY) override;
    // What the last Print drew, or why it drew nothing. A DataField that names no field of
    // the DataSet is a FieldNotFound warning naming the element, the field and the fields
    // there are.
    const TDrawReport& GetPrintReport() const { return LastPrint; }

    // Target: a canvas (the report printer's draws at the printer's resolution), a form, a
    // paint box, anything else for the own canvas. Resolution: pixels per inch; below 5
    // means the screen's.
    void DrawBarCode(TObject* Target, int Resolution);
    void DrawBarCode(TObject* Target, int Resolution, TDrawReport& Report);

    // The drawing code's view of this element.
    TOwnerKind OwnerKind() const override { return TOwnerKind::Report; }
    TControl& OwnerControl() override { return *this; }
    TCanvas& OwnCanvas() override { return GetCanvas(); }
    TCanvas* PrinterCanvas() override;
    std::string GetBarcodeText() const override { return GetText(); }
    TBarcodeWorkspace& Workspace() override { return Work; }
    TDrawArea& DrawArea() override;
    const TBarcodeWorkspace& GetWorkspace() const { return Work; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    BARCD_LOCAL void LookUpField();
    BARCD_LOCAL void SetBoundField(TField* Value);
    BARCD_LOCAL int ScreenPixelsPerInch(int index) const;

    TBarCodeType BarCodeType = DefaultBarCodeType;
    bool ClearZone = DefaultClearZone;
    TColor BarColor = DefaultBarColor;
    std::string DataField;
    TDataSet* DataSet = nullptr;
    TField* BoundField = nullptr;
    TBarcodeWorkspace Work;
    TDrawReport LastPrint;
};

}  // namespace barcd
