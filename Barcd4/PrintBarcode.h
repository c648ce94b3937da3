#pragma once
// TPrintBarcode: the barcode control for forms. Shows its symbol on its own canvas and draws
// it on any form, paint box, canvas or the printer at true size.
#include <memory>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/Published.h"
#include "platform/data/DataSource.h"
#include "symbology/BarcodeOwner.h"
#include "symbology/DrawContext.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TPrintBarcode : public TPaintBox, public IBarcodeOwner {
public:
    // Declared defaults, written once: the constructor and the property description use them.
    static constexpr TBarCodeType DefaultBarCodeType = TBarCodeType::Interleaved2Of5;
    static constexpr bool DefaultClearZone = true;
    static constexpr bool DefaultAutoPosition = false;
    static constexpr bool DefaultAutoSizing = true;
    static constexpr TColor DefaultBarColor = clBlack;

    explicit TPrintBarcode(TComponent* AOwner);
    ~TPrintBarcode() override;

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
    bool GetAutoPosition() const override { return AutoPosition; }
    void SetAutoPosition(bool Value) { AutoPosition = Value; }
    bool GetAutoSizing() const override { return AutoSizing; }
    void SetAutoSizing(bool Value) { AutoSizing = Value; }
    // Code 128 and EAN-128: mm a module (0.2-1.25); EAN and UPC: a factor of the nominal
    // 0.33 mm module (0.8-2.0); clamped to those. The other types take none.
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
    // Resolution: the target's pixels per inch; below 5 draws at the screen's resolution.
    void DrawBarCode(TObject* Target, int Resolution);
    // The same, telling the host what was drawn or why nothing was.
    void DrawBarCode(TObject* Target, int Resolution, TDrawReport& Report);
    void Paint() override;

    bool GetPlacementEnabled() const { return PlacementEnabled; }

    // Moving and resizing with the mouse (Placement.cpp). A press grabs the edges near it, or
    // the whole control; moves show the proposed bounds as a rubber band; the release applies
    // them if they are larger than 8 pixels each way. Without a button held, moves set the
    // cursor to what a press there would grab.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The proposed bounds for the pointer at (X, Y), in this control's coordinates.
    void NewCoords(TObject* Sender, int X, int Y);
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
    BARCD_LOCAL void Redraw();
    BARCD_LOCAL int ScreenPixelsPerInch(int index) const;

    TBarCodeType BarCodeType = DefaultBarCodeType;
    bool ClearZone = DefaultClearZone;
    bool AutoPosition = DefaultAutoPosition;
    bool AutoSizing = DefaultAutoSizing;
    double Magnification = 1.0;
    TColor BarColor = DefaultBarColor;
    TBarcodeWorkspace Work;
    bool PlacementEnabled = false;

    // The drag (Placement.cpp); bounds in the parent's coordinates. A drag is in progress
    // while a grab flag or Moving is set. ShownBounds is the last rubber band drawn and
    // carries over from one drag to the next.
    TRect StartBounds;
    TRect DragBounds;
    TRect ShownBounds;
    TPoint DownPoint;
    bool GrabTop = false;
    bool GrabLeft = false;
    bool GrabRight = false;
    bool GrabBottom = false;
    bool Moving = false;
    std::unique_ptr<TFieldDataLink> DataLink;
};

}  // namespace barcd
