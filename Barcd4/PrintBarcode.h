#pragma once
// TPrintBarcode: the barcode control for forms. Shows its symbol on its own canvas and draws
// it on any form, paint box, canvas or the printer at true size.
#include <memory>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/core/Published.h"
#include "platform/data/DataSource.h"
#include "symbology/BarcodeOwner.h"
#include "symbology/DrawContext.h"

namespace barcd {

class TPrintBarcode : public TPaintBox, public IBarcodeOwner {
public:
    explicit TPrintBarcode(TComponent* AOwner);
    ~TPrintBarcode() override;

    static const TClassInfo& ClassInfo();

    // Text is the control's own text (GetText); kept to 280 characters and up to a NUL.
    void SetText(const std::string& Value);
    TBarCodeType GetBarCodeType() const override { return BarCodeType; }
    void SetBarCodeType(TBarCodeType Value);
    bool GetClearZone() const override { return ClearZone; }
    void SetClearZone(bool Value) { ClearZone = Value; }
    double GetHeightInInches() const;
    void SetHeightInInches(double Value);
    double GetWidthInInches() const;
    void SetWidthInInches(double Value);
    double GetTopInInches() const;
    void SetTopInInches(double Value);
    double GetLeftInInches() const;
    void SetLeftInInches(double Value);
    bool GetAutoPosition() const override { return AutoPosition; }
    void SetAutoPosition(bool Value) { AutoPosition = Value; }
    bool GetAutoSizing() const override { return AutoSizing; }
    void SetAutoSizing(bool Value) { AutoSizing = Value; }
    double GetMagnification() const override { return Magnification; }
    void SetMagnification(double Value);
    TColor GetBarColor() const override { return BarColor; }
    void SetBarColor(TColor Value);
    // DataField and DataSource live in the data link.
    std::string GetDataField() const;
    void SetDataField(const std::string& Value);
    TDataSource* GetDataSource() const;
    void SetDataSource(TDataSource* Value);
    // The data link's change notification: the field's value becomes Text.
    void DataChange(TObject* Sender);
    const TFieldDataLink& GetDataLink() const { return *DataLink; }

    // Target: a form, a canvas, a paint box, anything else for the own canvas.
    // Resolution below 5 draws at the screen's resolution.
    void DrawBarCode(TObject* Target, int Resolution);
    // The same, telling the host what was drawn or why nothing was.
    void DrawBarCode(TObject* Target, int Resolution, TDrawReport& Report);
    void Paint() override;

    bool GetPlacementEnabled() const { return PlacementEnabled; }
    const TBarcodeWorkspace& GetWorkspace() const { return Work; }

    // The drawing code's view of this control.
    TOwnerKind OwnerKind() const override { return TOwnerKind::Screen; }
    TControl& OwnerControl() override { return *this; }
    TCanvas& OwnCanvas() override { return GetCanvas(); }
    TCanvas* PrinterCanvas() override;
    std::string GetBarcodeText() const override { return GetText(); }
    TBarcodeWorkspace& Workspace() override { return Work; }
    TDrawArea& DrawArea() override;

private:
    void Redraw();
    int ScreenPixelsPerInch(int index) const;

    TBarCodeType BarCodeType = TBarCodeType::Interleaved2Of5;
    bool ClearZone = true;
    bool AutoPosition = false;
    bool AutoSizing = true;
    double Magnification = 1.0;
    TColor BarColor = clBlack;
    TBarcodeWorkspace Work;
    bool PlacementEnabled = false;
    std::unique_ptr<TFieldDataLink> DataLink;
};

}  // namespace barcd
