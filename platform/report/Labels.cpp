/*
 * Draws the text elements of a report, on the designer's surface and on the printer, through one
 * routine, DrawText. Paint and Print differ only in the device, box, resolution and text they give
 * it, the text coming from DesignText or PrintText. A data label reads its text from a field it
 * finds by name in a data set, and a system label takes it from the running report. Each class
 * also describes its properties and their defaults in a static table linked to its parent's.
 */
#include "platform/report/Labels.h"

#include <ctime>

#include "platform/controls/Screen.h"
#include "platform/core/Rounding.h"
#include "platform/report/QuickRep.h"

namespace barcd {

// ---- TQRFont

void TQRFont::SetSize(int Value) {
    // Checked before the assignment, so a refused size leaves the old one in force.
    if (Value < 1 || Value > MaxSize)
        throw EPropertyError(std::to_string(Value) + " is not a font size (1 to " +
                             std::to_string(MaxSize) + " points)");
    Size = Value;
}

TFont TQRFont::At(int pixelsPerInchY) const {
    // A point is 1/72 inch, so the height depends on the device: 10 points are 83 pixels at 600
    // per inch and 13 at 96.
    TFont font;
    font.Name = Name;
    // Negative: the characters' em height, as a point size means.
    font.Height = -RoundToInt(static_cast<long double>(Size) * pixelsPerInchY / 72);
    font.Style = (Bold ? fsBold : 0u) | (Italic ? fsItalic : 0u);
    font.Color = Color;
    return font;
}

const TClassInfo& TQRFont::ClassInfo() {
    using T = TQRFont;
    // Built once, on the first call, and then kept for the life of the program, so references and
    // pointers to it stay good. There is no parent and no creating function: the font is part of a
    // label, not a component.
    static const TClassInfo info{
        "TQRFont",
        nullptr,
        {
            StringProperty<&T::GetName, &T::SetName>("Name", std::string(DefaultName)),
            IntegerProperty<&T::GetSize, &T::SetSize>("Size", DefaultSize),
            BooleanProperty<&T::GetBold, &T::SetBold>("Bold", false),
            BooleanProperty<&T::GetItalic, &T::SetItalic>("Italic", false),
            ColorProperty<&T::GetColor, &T::SetColor>("Color", DefaultColor),
        }};
    return info;
}

// ---- TQRCustomLabel

void TQRCustomLabel::DrawText(TCanvasDevice* device, const TRect& box, int pixelsPerInchY,
                              const std::string& text) const {
    // A second canvas on the same device has its own pen, brush and font, so the caller's canvas
    // keeps the ones it had.
    TCanvas inBox(device);
    inBox.SetClip(box);
    inBox.Pen.Color = GetColor();
    inBox.Brush.Color = GetColor();
    // The background is painted even for an empty text. Pen and brush share one colour, so no
    // outline shows.
    inBox.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
    if (text.empty()) return;
    inBox.Font = Font.At(pixelsPerInchY);
    // The background is already there, so the text must not fill behind its characters.
    inBox.Brush.Style = TBrushStyle::bsClear;
    // Measured after the font is set, as the width depends on it.
    const int width = inBox.TextExtentUtf8(text).Width;
    int x = box.Left;
    // Subtracting in 64 bits cannot overflow, and the result is then clamped. A text wider than
    // the box starts left of it, so the clip cuts off its beginning and the end stays visible.
    // Centred, a text 80 wide in a box from 100 to 300 starts at 100 + (200 - 80) / 2 = 160.
    if (Alignment == TAlignment::taRightJustify) x = ClampToInt32(std::int64_t{box.Right} - width);
    if (Alignment == TAlignment::taCenter)
        x = ClampToInt32(box.Left + (box.Width() - width) / 2);
    inBox.TextOutUtf8(x, box.Top, text);
}

void TQRCustomLabel::Paint() {
    // The own canvas draws at the element's place on the designer's surface.
    TCanvas& own = GetCanvas();
    // On a form the box is placed in the form's coordinates; without one the label starts at its
    // own origin.
    const TRect box = ParentForm() ? BoundsInForm() : TRect{0, 0, GetWidth(), GetHeight()};
    DrawText(own.GetDevice(), box,
             GetDeviceCaps(own.Handle(), LOGPIXELSY), DesignText());
}

void TQRCustomLabel::Print(long double OffsetX, long double OffsetY) {
    // Outside a report there is no printer to draw on, so nothing is printed.
    TQuickRep* report = ParentReport();
    if (!report) return;
    TCanvas& canvas = report->GetQRPrinter().GetCanvas();
    // The resolution is the printer canvas's own, so a point size comes out equally tall on paper
    // whatever the printer's dots per inch.
    DrawText(canvas.GetDevice(), PrinterBox(OffsetX, OffsetY), GetDeviceCaps(canvas.Handle(), LOGPIXELSY),
             PrintText());
}

const TClassInfo& TQRCustomLabel::ClassInfo() {
    using T = TQRCustomLabel;
    // Has no creating function, unlike the labels derived from it. The cast picks the GetFont that
    // gives a changeable font.
    static const TClassInfo info{
        "TQRCustomLabel",
        &TQRPrintable::ClassInfo(),
        {
            ObjectProperty<static_cast<TQRFont* (T::*)()>(&T::GetFont)>("Font",
                                                                      TQRFont::ClassInfo()),
            EnumProperty<&T::GetAlignment, &T::SetAlignment>(
                "Alignment", "TAlignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                DefaultAlignment),
        }};
    return info;
}

// ---- TQRLabel

TQRLabel::TQRLabel(TComponent* AOwner) : TQRCustomLabel(AOwner) {}

const TClassInfo& TQRLabel::ClassInfo() {
    using T = TQRLabel;
    static const TClassInfo info{
        "TQRLabel",
        &TQRCustomLabel::ClassInfo(),
        {StringProperty<&T::GetCaption, &T::SetCaption>("Caption")},
        [](TComponent* owner) -> TComponent* { return new TQRLabel(owner); }};
    return info;
}

// ---- TQRDBText

TQRDBText::~TQRDBText() = default;

void TQRDBText::SetDataSet(TDataSet* Value) {
    if (Value == DataSet) return;
    // The old field belongs to the old data set, so it is let go before the switch. The new field
    // is not looked up here: that waits for SetDataField, Loaded or Prepare.
    if (DataSet) DataSet->RemoveFreeNotification(this);
    SetField(nullptr);
    DataSet = Value;
    if (DataSet) DataSet->FreeNotification(this);
}

void TQRDBText::SetDataField(const std::string& Value) {
    // The name is kept even when no field has it yet, so a later lookup can still find one.
    DataField = Value;
    LookUpField();
}

void TQRDBText::Loaded() {
    TQRCustomLabel::Loaded();
    // While loading, DataField may have been set before DataSet, when the lookup could find
    // nothing.
    LookUpField();
}

void TQRDBText::Prepare() {
    TQRCustomLabel::Prepare();
    // Looked up again before a run, in case the data set's fields have changed since.
    LookUpField();
}

void TQRDBText::LookUpField() { SetField(DataSet ? DataSet->FindField(DataField) : nullptr); }

void TQRDBText::SetField(TField* Value) {
    if (Value == Field) return;
    // Registration follows the pointer: the old field stops notifying this label and the new one
    // starts, so that Notification can clear the pointer before it dangles.
    if (Field) Field->RemoveFreeNotification(this);
    Field = Value;
    if (Field) Field->FreeNotification(this);
}

void TQRDBText::Notification(TComponent* AComponent, TOperation Operation) {
    TQRCustomLabel::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // A field being removed is simply forgotten. When the data set goes, its field may still be
    // alive, so SetField also withdraws the registration there.
    if (AComponent == Field) Field = nullptr;
    if (AComponent == DataSet) {
        DataSet = nullptr;
        SetField(nullptr);
    }
}

// Without a field the label prints as an empty box in its colour.
std::string TQRDBText::PrintText() const { return Field ? Field->GetAsUtf8() : std::string(); }

const TClassInfo& TQRDBText::ClassInfo() {
    using T = TQRDBText;
    static const TClassInfo info{
        "TQRDBText",
        &TQRCustomLabel::ClassInfo(),
        {
            ComponentProperty<&T::GetDataSet, &T::SetDataSet>("DataSet"),
            StringProperty<&T::GetDataField, &T::SetDataField>("DataField", std::string()),
        },
        [](TComponent* owner) -> TComponent* { return new TQRDBText(owner); }};
    return info;
}

// ---- TQRSysData

namespace {

std::string LocalTime(std::time_t t, const char* format) {
    std::tm parts{};
    // localtime_r fills the local struct instead of a buffer shared between threads. strftime
    // returns 0 when the result does not fit, which gives an empty text; the longest format used
    // here needs 19 characters.
    localtime_r(&t, &parts);
    char text[32];
    return std::strftime(text, sizeof text, format, &parts) ? text : "";
}

}  // namespace

std::string TQRSysData::PrintText() const {
    const TQuickRep* report = ParentReport();
    // Without a report there is no page, time or record to add, so the fixed text stands alone.
    if (!report) return GetText();
    switch (Data) {
        // The fixed text goes in front: "Page " on page 3 prints "Page 3". Dates and times come
        // from the report's start time and not from the clock at this moment, so a long run does
        // not print differing times.
        case TQRSysDataType::qrsPageNumber: return GetText() + std::to_string(report->GetPageNumber());
        case TQRSysDataType::qrsDate: return GetText() + LocalTime(report->GetStartTime(), "%Y-%m-%d");
        case TQRSysDataType::qrsTime: return GetText() + LocalTime(report->GetStartTime(), "%H:%M:%S");
        case TQRSysDataType::qrsDateTime:
            return GetText() + LocalTime(report->GetStartTime(), "%Y-%m-%d %H:%M:%S");
        case TQRSysDataType::qrsDetailNo: return GetText() + std::to_string(report->GetRecordNumber());
    }
    return GetText();
}

std::string TQRSysData::DesignText() const {
    // The designer has no running report to ask, so a word in brackets stands for the value: "Page
    // " shows as "Page (page)".
    switch (Data) {
        case TQRSysDataType::qrsPageNumber: return GetText() + "(page)";
        case TQRSysDataType::qrsDate: return GetText() + "(date)";
        case TQRSysDataType::qrsTime: return GetText() + "(time)";
        case TQRSysDataType::qrsDateTime: return GetText() + "(date and time)";
        case TQRSysDataType::qrsDetailNo: return GetText() + "(record)";
    }
    return GetText();
}

const TClassInfo& TQRSysData::ClassInfo() {
    using T = TQRSysData;
    // Text is read through TControl's getter but written through this class's own setter.
    static const TClassInfo info{
        "TQRSysData",
        &TQRCustomLabel::ClassInfo(),
        {
            EnumProperty<&T::GetData, &T::SetData>(
                "Data", "TQRSysDataType",
                {"qrsPageNumber", "qrsDate", "qrsTime", "qrsDateTime", "qrsDetailNo"}, DefaultData),
            StringProperty<&TControl::GetText, &T::SetText>("Text"),
        },
        [](TComponent* owner) -> TComponent* { return new TQRSysData(owner); }};
    return info;
}

}  // namespace barcd
