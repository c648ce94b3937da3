/*
 * Draws a barcode as a report element, in screen pixels through Paint and in printer pixels
 * through Print. LookUpField finds the field by name when DataField is set, after loading and in
 * Prepare, and the pointer is kept for the prints that follow. Print copies the field's value into
 * Text, converts Size to printer bounds for the time of the drawing and leaves the outcome in
 * LastPrint. Free notifications clear the data set and field pointers when either object goes
 * away. Setting the text, type or colour only invalidates the element.
 */
#include "Barqr4/QRBarcode.h"

#include <cmath>
#include <exception>

#include "platform/core/Inches.h"
#include "platform/core/Rounding.h"
#include "platform/report/QuickRep.h"
#include "symbology/BarCodeTraits.h"
#include "symbology/DrawBarCode.h"

namespace barcd {

namespace {

// Why an element bound to a data set draws its design-time text: the element, its field and
// the fields there are.
std::string UnboundFieldText(const TQRBarcode& bc, const TDataSet& data) {
    // The separator goes before each name but the first, so the fields ID and NAME give "ID,
    // NAME". An empty result means the data set has no fields, which the message words
    // differently.
    std::string fields;
    for (const auto& f : data.GetFields())
        fields += (fields.empty() ? "" : ", ") + f->GetFieldName();
    return (bc.GetName().empty() ? "a TQRBarcode" : bc.GetName()) + ": the field \"" +
           bc.GetDataField() + "\" is not in " +
           (data.GetName().empty() ? "its DataSet" : data.GetName()) +
           (fields.empty() ? ", which has no fields open" : ", whose fields are " + fields) +
           "; its design-time text \"" + bc.GetText() + "\" is drawn";
}

}  // namespace

TQRBarcode::TQRBarcode(TComponent* AOwner) : TQRPrintable(AOwner) {
    Work.BlankPattern.fill(false);
    BarCodeType = DefaultBarCodeType;
    ClearZone = DefaultClearZone;
    BarColor = DefaultBarColor;
    SetColor(clWhite);
    SetText(InitialText);
    Work.SavedFont = std::make_unique<TFont>();
    DataField.clear();
    // Applied at construction only; the width setters in this class accept less afterwards.
    if (GetWidth() < MinimumWidth) SetWidth(MinimumWidth);
}

TQRBarcode::~TQRBarcode() = default;  // SavedFont goes with the workspace

TDrawArea& TQRBarcode::DrawArea() {
    static thread_local TDrawArea area;  // one per class, per thread; not TPrintBarcode's
    return area;
}

TCanvas* TQRBarcode::PrinterCanvas() {
    // In design mode the report printer's canvas is drawn on at the screen's resolution,
    // like any other canvas.
    if (IsDesignMode()) return nullptr;
    try {
        // An element outside a report and an exception on the way to the printer both end in
        // nullptr, so the caller has to allow for having no printer canvas.
        TQuickRep* report = ParentReport();
        return report ? &report->GetQRPrinter().GetCanvas() : nullptr;
    } catch (const std::exception&) {
        return nullptr;  // drawing goes on with the target as the canvas
    }
}

// Print comes through here too, so the last printed record's value stays in Text and replaces the
// design-time text.
void TQRBarcode::SetText(const std::string& Value) {
    SetTextBuf(KeptText(Value).c_str());
    Invalidate();
}

void TQRBarcode::SetBarCodeType(TBarCodeType Value) {
    BarCodeType = Value;
    Invalidate();
}

void TQRBarcode::SetBarColor(TColor Value) {
    BarColor = Value;
    Invalidate();
}

int TQRBarcode::ScreenPixelsPerInch(int index) const {
    return GetDeviceCaps(GetCanvas().Handle(), index);
}

double TQRBarcode::GetHeightInInches() const {
    return ThousandthsFromExtended(GetHeight(), ScreenPixelsPerInch(LOGPIXELSY));
}
void TQRBarcode::SetHeightInInches(double Value) {
    if (!std::isfinite(Value)) return;  // leaves the bound as it was
    // At 96 pixels per inch, 0.25 becomes 24 pixels.
    SetHeight(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSY), Value));
    Invalidate();
}
double TQRBarcode::GetWidthInInches() const {
    return ThousandthsFromDouble(GetWidth(), ScreenPixelsPerInch(LOGPIXELSX));
}
void TQRBarcode::SetWidthInInches(double Value) {
    if (!std::isfinite(Value)) return;
    SetWidth(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSX), Value));
    Invalidate();
}
double TQRBarcode::GetTopInInches() const {
    return ThousandthsFromExtended(GetTop(), ScreenPixelsPerInch(LOGPIXELSY));
}
void TQRBarcode::SetTopInInches(double Value) {
    if (!std::isfinite(Value)) return;
    SetTop(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSY), Value));
}
double TQRBarcode::GetLeftInInches() const {
    return ThousandthsFromDouble(GetLeft(), ScreenPixelsPerInch(LOGPIXELSX));
}
void TQRBarcode::SetLeftInInches(double Value) {
    if (!std::isfinite(Value)) return;
    SetLeft(PixelsFromInches(ScreenPixelsPerInch(LOGPIXELSX), Value));
    Invalidate();
}

// ---- the field

void TQRBarcode::SetDataField(const std::string& Value) {
    // Stored first because LookUpField reads it. A name that is not found unbinds the previous
    // field.
    DataField = Value;
    LookUpField();
}

void TQRBarcode::SetDataSet(TDataSet* Value) {
    // Assigning the same data set again must not register a second notification. Passing nullptr
    // just detaches from the old one.
    if (Value == DataSet) return;
    if (DataSet) DataSet->RemoveFreeNotification(this);
    DataSet = Value;
    if (DataSet) DataSet->FreeNotification(this);
}

void TQRBarcode::LookUpField() {
    // Without a data set, or without a field of that name, the element ends up unbound and Print
    // keeps the Text it has.
    SetBoundField(DataSet ? DataSet->FindField(DataField) : nullptr);
}

void TQRBarcode::SetBoundField(TField* Value) {
    // Repeated look-ups often find the same field; returning here keeps a single registration.
    // Otherwise the old field is released before the pointer to it is overwritten.
    if (Value == BoundField) return;
    if (BoundField) BoundField->RemoveFreeNotification(this);
    BoundField = Value;
    if (BoundField) BoundField->FreeNotification(this);
}

void TQRBarcode::Notification(TComponent* AComponent, TOperation Operation) {
    TQRPrintable::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // A closed data set frees its fields; a freed data set takes its fields along.
    if (AComponent == BoundField) BoundField = nullptr;
    if (AComponent == DataSet) {
        DataSet = nullptr;
        // Withdraws the notification from a field that is still bound. If the field was freed
        // before its data set, its own notification has already cleared BoundField and this call
        // returns at once.
        SetBoundField(nullptr);
    }
}

void TQRBarcode::Loaded() {
    TQRPrintable::Loaded();
    // While properties are being read, DataField can arrive before DataSet, and its look-up then
    // finds nothing. Both are known by now.
    LookUpField();
}

void TQRBarcode::Prepare() {
    TQRPrintable::Prepare();
    // The data set may have been opened, closed or reopened since the last look-up, which replaces
    // its field objects, so the field is found again before the run.
    LookUpField();
}

// ---- drawing

void TQRBarcode::DrawBarCode(TObject* Target, int Resolution) {
    barcd::DrawBarCode(*this, Target, Resolution);
}

void TQRBarcode::DrawBarCode(TObject* Target, int Resolution, TDrawReport& Report) {
    barcd::DrawBarCode(*this, Target, Resolution, &Report);
}

void TQRBarcode::Paint() { DrawBarCode(&GetCanvas(), 0); }

void TQRBarcode::Print(long double OffsetX, long double OffsetY) {
    // Cleared before anything else, so that a return for want of a report does not leave the
    // previous print's result standing.
    LastPrint = {};
    if (BoundField) {
        SetText(BoundField->GetAsString());
        // Reads the text back through GetText, so the padding starts from what SetText kept and
        // not from the raw field value.
        PadWithZeros(Traits(BarCodeType), [this] { return GetText(); },
                     [this](const std::string& padded) { SetText(padded); });
    }
    TQuickRep* report = ParentReport();
    if (!report) return;
    TQRPrinter& P = report->GetQRPrinter();

    // The bounds hold printer pixels while drawing; Size stays, and the bounds come back
    // in the order left, top, height, width, also if drawing fails.
    struct TRestore {
        TQRBarcode& Element;
        int Left, Top, Height, Width;
        ~TRestore() {
            Element.SetLeft(Left);
            Element.SetTop(Top);
            Element.SetHeight(Height);
            Element.SetWidth(Width);
        }
    };
    // Declared before restore and therefore destroyed after it: the screen bounds are put back
    // while the hold is still in force. Swapping the two lines would end the hold first.
    TPrinterBounds held(*this);
    // Takes its copy of the bounds before the setters below overwrite them.
    TRestore restore{*this, GetLeft(), GetTop(), GetHeight(), GetWidth()};

    // Each line reads Size afresh; widths are differences of converted edges.
    const TQRPrintableSize& size = *GetSize();
    // The offset is added in the units of Size, before the conversion to pixels.
    SetLeft(P.XPos(size.GetLeft() + OffsetX));
    SetTop(P.YPos(size.GetTop() + OffsetY));
    // If the left edge converts to 100 and the right edge to 341, the width is 241, so elements
    // that share an edge meet at the same pixel. The subtraction is done in 64 bits because edges
    // at -2,000,000,000 and 2,000,000,000 lie further apart than an int can hold.
    SetWidth(ClampToInt32(std::int64_t{P.XPos(size.GetLeft() + OffsetX + size.GetWidth())} -
                          P.XPos(size.GetLeft() + OffsetX)));
    SetHeight(ClampToInt32(std::int64_t{P.YPos(size.GetTop() + OffsetY + size.GetHeight())} -
                           P.YPos(size.GetTop() + OffsetY)));
    DrawBarCode(&P.GetCanvas(), 0, LastPrint);
    // Added after the drawing, which fills LastPrint itself. An element with no DataSet or an
    // empty DataField prints fixed text and gets no warning.
    if (DataSet && !DataField.empty() && !BoundField)
        LastPrint.Warnings.push_back(
            {TDrawWarning::FieldNotFound, UnboundFieldText(*this, *DataSet), 0});
}


// ---- published properties

const TClassInfo& TQRBarcode::ClassInfo() {
    using T = TQRBarcode;
    // DataField is listed ahead of DataSet, which works because Loaded repeats the look-up.
    // Magnification, AutoPosition and AutoSizing are absent: this class does not override those
    // getters of IBarcodeOwner.
    static const TClassInfo info{
        "TQRBarcode",
        &TQRPrintable::ClassInfo(),
        {
            TextProperty<&TControl::GetText, &T::SetText>("Text"),
            EnumProperty<&T::GetBarCodeType, &T::SetBarCodeType>(
                "BarCodeType", "TBarCodeType", BarCodeTypeNames(), DefaultBarCodeType),
            BooleanProperty<&T::GetClearZone, &T::SetClearZone>("ClearZone", DefaultClearZone),
            DoubleProperty<&T::GetHeightInInches, &T::SetHeightInInches>("HeightInInches"),
            DoubleProperty<&T::GetWidthInInches, &T::SetWidthInInches>("WidthInInches"),
            DoubleProperty<&T::GetTopInInches, &T::SetTopInInches>("TopInInches"),
            DoubleProperty<&T::GetLeftInInches, &T::SetLeftInInches>("LeftInInches"),
            ColorProperty<&T::GetBarColor, &T::SetBarColor>("BarColor", DefaultBarColor),
            StringProperty<&T::GetDataField, &T::SetDataField>("DataField"),
            ComponentProperty<&T::GetDataSet, &T::SetDataSet>("DataSet"),
        },
        [](TComponent* owner) -> TComponent* { return new TQRBarcode(owner); }};
    return info;
}

}  // namespace barcd
