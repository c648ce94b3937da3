/*
 * Keeps the box of a report element in two forms: exact millimetres, and whole pixels for the
 * designer. A size set in report units is stored as millimetres and passed on to the pixel bounds
 * by SizeChanged; bounds set in pixels come back through SetBounds. Both paths share KeepSize,
 * which shields the millimetres from pixel rounding while the bounds are only being derived. For
 * paper, PrinterBox starts from the millimetres again and needs the element to be on a band that
 * is on a report.
 */
#include "platform/report/Printable.h"

#include "platform/controls/Screen.h"
#include "platform/core/Rounding.h"
#include "platform/report/QuickRep.h"

namespace barcd {

namespace {

// The cast comes first so that the whole sum runs in extended precision: at 96 pixels per inch,
// 100 pixels give 100 * 25.4 / 96, about 26.46 mm.
long double PixelsToMM(int pixels) {
    return static_cast<long double>(pixels) * MillimetresPerInch / Screen.GetPixelsPerInch();
}

void CheckLength(long double value, const char* what) {
    if (value < 0) throw EPropertyError(std::string(what) + " cannot be negative");
}

}  // namespace

// ---- TQRPrintableSize

TQRUnit TQRPrintableSize::Units() const {
    // Asked again at each conversion, because the element may have been moved to a report with
    // other units. Off a report the default units apply.
    const TQuickRep* report = Owner.ParentReport();
    return report ? report->GetUnits() : TQuickRep::DefaultUnits;
}

long double TQRPrintableSize::GetLeft() const { return MMToUnits(LeftMM, Units()); }
long double TQRPrintableSize::GetTop() const { return MMToUnits(TopMM, Units()); }
long double TQRPrintableSize::GetWidth() const { return MMToUnits(WidthMM, Units()); }
long double TQRPrintableSize::GetHeight() const { return MMToUnits(HeightMM, Units()); }

void TQRPrintableSize::SetLeft(long double Value) {
    LeftMM = UnitsToMM(Value, Units());
    Owner.SizeChanged();
}
void TQRPrintableSize::SetTop(long double Value) {
    TopMM = UnitsToMM(Value, Units());
    Owner.SizeChanged();
}
void TQRPrintableSize::SetWidth(long double Value) {
    // Checked before anything is stored, so a refused width leaves both the millimetres and the
    // pixel bounds as they were. Left and Top have no such check and may be negative.
    CheckLength(Value, "a width");
    WidthMM = UnitsToMM(Value, Units());
    Owner.SizeChanged();
}
void TQRPrintableSize::SetHeight(long double Value) {
    CheckLength(Value, "a height");
    HeightMM = UnitsToMM(Value, Units());
    Owner.SizeChanged();
}

const TClassInfo& TQRPrintableSize::ClassInfo() {
    using T = TQRPrintableSize;
    // No declared defaults: a size is always stored.
    static const TClassInfo info{
        "TQRPrintableSize",
        nullptr,
        {
            DoubleProperty<&T::GetLeft, &T::SetLeft>("Left"),
            DoubleProperty<&T::GetTop, &T::SetTop>("Top"),
            DoubleProperty<&T::GetWidth, &T::SetWidth>("Width"),
            DoubleProperty<&T::GetHeight, &T::SetHeight>("Height"),
        }};
    return info;
}

// ---- TQRPrintable

TQRPrintable::TQRPrintable(TComponent* AOwner) : TGraphicControl(AOwner), Size(*this) {
    SetColor(DefaultColor);
    SetBounds(0, 0, 100, 20);
}

void TQRPrintable::SetParent(TWinControl* value) {
    if (value && !dynamic_cast<TQRBand*>(value))
        throw EComponentError(std::string(ClassType().ClassName) +
                              (GetName().empty() ? "" : " " + GetName()) +
                              " can be placed on a report band (TQRBand) only, not on a " +
                              std::string(value->ClassType().ClassName));
    TGraphicControl::SetParent(value);
}

void TQRPrintable::SetParentComponent(TComponent* parent) {
    if (parent && !dynamic_cast<TQRBand*>(parent))
        throw EComponentError(std::string(ClassType().ClassName) +
                              (GetName().empty() ? "" : " " + GetName()) +
                              " can be placed on a report band (TQRBand) only, not on a " +
                              std::string(parent->ClassType().ClassName));
    // The check above makes this cast sound; null passes it too and takes the element off its
    // band.
    SetParent(static_cast<TQRBand*>(parent));
}

TQRBand* TQRPrintable::ParentBand() const { return dynamic_cast<TQRBand*>(GetParent()); }

TQuickRep* TQRPrintable::ParentReport() const {
    const TQRBand* band = ParentBand();
    return band ? band->ParentReport() : nullptr;
}

bool TQRPrintable::IsDesignMode() const {
    if (IsDesigning()) return true;
    const TQuickRep* report = ParentReport();
    return report && report->IsDesigning();
}

void TQRPrintable::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Read before the base call overwrites them; the comparisons below need the old bounds.
    const int left = GetLeft(), top = GetTop(), width = GetWidth(), height = GetHeight();
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (KeepSize) return;
    // Only what changed: a bound set to the pixels it already has keeps Size exact.
    if (ALeft != left) Size.LeftMM = PixelsToMM(ALeft);
    // A width of 10 mm shows as 38 pixels at 96 per inch, which would convert back to 10.05 mm;
    // moving the element must not cause that drift.
    if (ATop != top) Size.TopMM = PixelsToMM(ATop);
    if (AWidth != width) Size.WidthMM = PixelsToMM(AWidth);
    if (AHeight != height) Size.HeightMM = PixelsToMM(AHeight);
}

void TQRPrintable::UpdateBoundsFromSize() { SizeChanged(); }

void TQRPrintable::SizeChanged() {
    const bool was = KeepSize;
    KeepSize = true;
    TGraphicControl::SetBounds(TQuickRep::ScreenPixels(Size.LeftMM),
                               TQuickRep::ScreenPixels(Size.TopMM),
                               TQuickRep::ScreenPixels(Size.WidthMM),
                               TQuickRep::ScreenPixels(Size.HeightMM));
    // Restored, not cleared: a size set while a TPrinterBounds is alive must leave its protection
    // in force.
    KeepSize = was;
}

TRect TQRPrintable::PrinterBox(long double OffsetX, long double OffsetY) const {
    TQuickRep* report = ParentReport();
    if (!report) return {};
    TQRPrinter& p = report->GetQRPrinter();
    const long double left = Size.GetLeft() + OffsetX;
    const long double top = Size.GetTop() + OffsetY;
    // Edges are converted, not lengths, so boxes that touch in the report also touch on paper. At
    // 300 pixels per inch, a box from 0.3 to 0.6 mm runs from pixel 4 to 7, and a neighbour
    // starting at 0.6 mm starts at 7.
    return {p.XPos(left), p.YPos(top), p.XPos(left + Size.GetWidth()),
            p.YPos(top + Size.GetHeight())};
}

const TClassInfo& TQRPrintable::ClassInfo() {
    using T = TQRPrintable;
    static const TClassInfo info{
        "TQRPrintable",
        &TComponent::ClassInfo(),
        {
            ObjectProperty<static_cast<TQRPrintableSize* (T::*)()>(&T::GetSize)>(
                "Size", TQRPrintableSize::ClassInfo()),
            ColorProperty<&TControl::GetColor, &TControl::SetColor>("Color", DefaultColor),
        }};
    return info;
}

}  // namespace barcd
