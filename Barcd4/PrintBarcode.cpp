/*
 * Keeps the settings of a barcode control on a form and leaves the drawing to the free function
 * barcd::DrawBarCode, which reads them back through the IBarcodeOwner methods. Paint and Redraw
 * both take the same path, with the control as target and resolution 0. Setting the text, type or
 * bar colour redraws at once if the control is visible and not loading. The inch properties store
 * nothing: they convert the pixel bounds on each call. The data link made in the constructor calls
 * DataChange until the destructor detaches it.
 */
#include "Barcd4/PrintBarcode.h"

#include <cmath>

#include "platform/core/Inches.h"
#include "platform/core/Rounding.h"
#include "platform/printer/Printer.h"
#include "symbology/BarCodeTraits.h"
#include "symbology/DrawBarCode.h"

namespace barcd {

TPrintBarcode::TPrintBarcode(TComponent* AOwner) : TPaintBox(AOwner) {
    Work.BlankPattern.fill(false);
    PlacementEnabled = true;
    BarCodeType = DefaultBarCodeType;
    AutoPosition = DefaultAutoPosition;
    AutoSizing = DefaultAutoSizing;
    ClearZone = DefaultClearZone;
    Magnification = 1.0;
    BarColor = DefaultBarColor;
    SetColor(clWhite);
    // SavedFont and DataLink do not exist yet at this point. SetText redraws only a control with a
    // parent, and this constructor assigns none before the call.
    SetText("1234");
    Work.SavedFont = std::make_unique<TFont>();
    DataLink = std::make_unique<TFieldDataLink>();
    // The handler holds a bare pointer to this control, so it must not be called once destruction
    // has begun; the destructor clears it first.
    DataLink->OnDataChange = [this](TObject* Sender) { DataChange(Sender); };
    if (GetWidth() < 100) SetWidth(100);
}

TPrintBarcode::~TPrintBarcode() {
    // Detached before the link is destroyed, so a notification sent while the link shuts down
    // cannot reach DataChange.
    DataLink->OnDataChange = nullptr;
    DataLink.reset();  // then SavedFont goes with the workspace
}

TDrawArea& TPrintBarcode::DrawArea() {
    // Controls of this class that draw on the same thread share the area, so its contents mean
    // nothing to a control after another one has drawn.
    static thread_local TDrawArea area;  // one per class, per thread
    return area;
}

TCanvas* TPrintBarcode::PrinterCanvas() { return &Printer().GetCanvas(); }

// While its file is read the control only stores what it is given: a redraw would size it to
// a symbol of half-read properties. The form paints it once the file is read whole.
void TPrintBarcode::Redraw() { DrawBarCode(this, 0); }

// The text is stored even when nothing is drawn; a hidden control shows it at its next Paint.
void TPrintBarcode::SetText(const std::string& Value) {
    SetTextBuf(KeptText(Value).c_str());
    if (!IsLoading() && GetParent() && GetVisible()) Redraw();
}

void TPrintBarcode::SetBarCodeType(TBarCodeType Value) {
    BarCodeType = Value;
    // Set before the redraw so that the drawing already sees it. The earlier value is not
    // remembered: going back to another type leaves AutoSizing on.
    if (IsPostNetType(Value)) AutoSizing = true;
    if (!IsLoading() && GetVisible()) Redraw();
}

void TPrintBarcode::SetBarColor(TColor Value) {
    BarColor = Value;
    if (!IsLoading() && GetVisible()) Redraw();
}

void TPrintBarcode::SetMagnification(double Value) {
    // A value that is not a number leaves the magnification as it was.
    if (!HasMagnification(BarCodeType) || !std::isfinite(Value)) return;
    // The limits are those of the type in force now, so BarCodeType has to be set before
    // Magnification. With a Code 128 type, 2.0 is stored as 1.25 and 0.1 as 0.2.
    const TBarCodeTraits& row = Traits(BarCodeType);
    Magnification = Value;
    if (Magnification < row.MinMagnification) Magnification = row.MinMagnification;
    if (Magnification > row.MaxMagnification) Magnification = row.MaxMagnification;
}

int TPrintBarcode::ScreenPixelsPerInch(int index) const {
    // The index is LOGPIXELSY for heights and tops and LOGPIXELSX for widths and lefts, as a
    // device may differ in the two directions.
    return GetDeviceCaps(GetCanvas().Handle(), index);
}

double TPrintBarcode::GetHeightInInches() const {
    // At 96 pixels per inch a height of 48 pixels reads as 0.5.
    return ThousandthsFromExtended(GetHeight(), ScreenPixelsPerInch(LOGPIXELSY));
}
void TPrintBarcode::SetHeightInInches(double Value) {
    if (!std::isfinite(Value)) return;  // leaves the bound as it was
    // At 96 pixels per inch, 1.5 becomes 144 pixels. Only whole pixels are kept, so the value read
    // back can differ slightly from the one set.
    SetHeight(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSY), Value));
}
double TPrintBarcode::GetWidthInInches() const {
    return ThousandthsFromDouble(GetWidth(), ScreenPixelsPerInch(LOGPIXELSX));
}
void TPrintBarcode::SetWidthInInches(double Value) {
    if (!std::isfinite(Value)) return;
    SetWidth(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSX), Value));
}
double TPrintBarcode::GetTopInInches() const {
    return ThousandthsFromExtended(GetTop(), ScreenPixelsPerInch(LOGPIXELSY));
}
void TPrintBarcode::SetTopInInches(double Value) {
    if (!std::isfinite(Value)) return;
    SetTop(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSY), Value));
}
double TPrintBarcode::GetLeftInInches() const {
    return ThousandthsFromDouble(GetLeft(), ScreenPixelsPerInch(LOGPIXELSX));
}
void TPrintBarcode::SetLeftInInches(double Value) {
    if (!std::isfinite(Value)) return;
    SetLeft(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSX), Value));
}

void TPrintBarcode::DrawBarCode(TObject* Target, int Resolution) {
    // The qualifier is needed: inside the class the plain name finds the member overloads, not the
    // free function.
    barcd::DrawBarCode(*this, Target, Resolution);
}

void TPrintBarcode::DrawBarCode(TObject* Target, int Resolution, TDrawReport& Report) {
    barcd::DrawBarCode(*this, Target, Resolution, &Report);
}

void TPrintBarcode::Paint() { DrawBarCode(this, 0); }

// ---- published properties

const TClassInfo& TPrintBarcode::ClassInfo() {
    using T = TPrintBarcode;
    // Built once, on the first call, so Register can use it without depending on the order in
    // which globals are initialised. The closing lambda lets code that knows only the description
    // create a control for a given owner.
    static const TClassInfo info{
        "TPrintBarcode",
        &TPaintBox::ClassInfo(),
        {
            TextProperty<&T::GetText, &T::SetText>("Text"),
            EnumProperty<&T::GetBarCodeType, &T::SetBarCodeType>(
                "BarCodeType", "TBarCodeType", BarCodeTypeNames(), DefaultBarCodeType),
            BooleanProperty<&T::GetClearZone, &T::SetClearZone>("ClearZone", DefaultClearZone),
            DoubleProperty<&T::GetHeightInInches, &T::SetHeightInInches>("HeightInInches"),
            DoubleProperty<&T::GetWidthInInches, &T::SetWidthInInches>("WidthInInches"),
            DoubleProperty<&T::GetTopInInches, &T::SetTopInInches>("TopInInches"),
            DoubleProperty<&T::GetLeftInInches, &T::SetLeftInInches>("LeftInInches"),
            BooleanProperty<&T::GetAutoPosition, &T::SetAutoPosition>("AutoPosition",
                                                                      DefaultAutoPosition),
            BooleanProperty<&T::GetAutoSizing, &T::SetAutoSizing>("AutoSizing", DefaultAutoSizing),
            DoubleProperty<&T::GetMagnification, &T::SetMagnification>("Magnification"),
            ColorProperty<&T::GetBarColor, &T::SetBarColor>("BarColor", DefaultBarColor),
            StringProperty<&T::GetDataField, &T::SetDataField>("DataField"),
            ComponentProperty<&T::GetDataSource, &T::SetDataSource>("DataSource"),
        },
        [](TComponent* owner) -> TComponent* { return new TPrintBarcode(owner); }};
    return info;
}

}  // namespace barcd
