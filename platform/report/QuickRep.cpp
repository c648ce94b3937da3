/*
 * Prints a report by stacking its bands on pages, and draws the same layout as a design picture.
 * Measures are kept in millimetres and turned into report units at the properties and when a band
 * is placed. Print checks the layout, opens the data set if necessary, prepares the elements and
 * then drives a TRun, which tracks the position on the page and has the bands print themselves.
 * The design path gives the bands pixel bounds in LayOutForDesign, and Paint then frames those
 * bounds on the form's canvas, so the layout has to come first.
 */
#include "platform/report/QuickRep.h"

#include <algorithm>

#include "platform/controls/Screen.h"
#include "platform/core/Rounding.h"

namespace barcd {

namespace {

constexpr long double A4WidthMM = 210;
constexpr long double A4LengthMM = 297;
constexpr long double LetterWidthMM = 8.5L * MillimetresPerInch;
constexpr long double LetterLengthMM = 11 * MillimetresPerInch;

// Design view colours: the margins, the bands and the printables' boxes.
constexpr TColor MarginColor = 0xE0E0E0;
constexpr TColor BandColor = 0xA0A0A0;
constexpr TColor ColumnColor = 0xD0D0D0;
constexpr TColor PrintableColor = 0xE8E8E8;

void CheckLength(long double value, const char* what) {
    if (value < 0) throw EPropertyError(std::string(what) + " cannot be negative");
}

// The names are spelled as in TQRBand::ClassInfo, so an error message shows the value a BandType
// property would hold. The empty result after the switch is for a value outside the enumeration.
std::string_view BandTypeName(TQRBandType type) {
    switch (type) {
        case TQRBandType::rbTitle: return "rbTitle";
        case TQRBandType::rbPageHeader: return "rbPageHeader";
        case TQRBandType::rbDetail: return "rbDetail";
        case TQRBandType::rbPageFooter: return "rbPageFooter";
        case TQRBandType::rbSummary: return "rbSummary";
    }
    return "";
}

std::string NameOf(const TComponent& c, const char* unnamed) {
    return c.GetName().empty() ? std::string(unnamed) : c.GetName();
}

// A frame without fill on a canvas.
void Frame(TCanvas& canvas, const TRect& r, TColor color) {
    canvas.Pen.Color = color;
    canvas.Pen.Width = 1;
    canvas.Pen.Style = TPenStyle::psSolid;
    // Clear for the rectangle only, so that what lies inside the frame stays visible. The brush is
    // left solid afterwards, whatever it was before, and the pen keeps the frame's settings.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    canvas.Brush.Style = TBrushStyle::bsSolid;
}

}  // namespace

// ---- TQRPage

TQRUnit TQRPage::Units() const { return Report.GetUnits(); }

// Width and Length count only for a Custom paper; see Sheet. The stored value is in millimetres,
// so 215.9 reads as 215.9 with MM units and as 8.5 with Inches.
long double TQRPage::GetWidth() const { return MMToUnits(CustomWidthMM, Units()); }
void TQRPage::SetWidth(long double Value) {
    CheckLength(Value, "a paper width");
    CustomWidthMM = UnitsToMM(Value, Units());
}
long double TQRPage::GetLength() const { return MMToUnits(CustomLengthMM, Units()); }
void TQRPage::SetLength(long double Value) {
    CheckLength(Value, "a paper length");
    CustomLengthMM = UnitsToMM(Value, Units());
}
long double TQRPage::GetTopMargin() const { return MMToUnits(TopMarginMM, Units()); }
void TQRPage::SetTopMargin(long double Value) {
    // Only the sign is checked here. Whether the margins fit the paper is left to CheckLayout, so
    // margins, paper size and orientation can be set in any order.
    CheckLength(Value, "a margin");
    TopMarginMM = UnitsToMM(Value, Units());
}
long double TQRPage::GetBottomMargin() const { return MMToUnits(BottomMarginMM, Units()); }
void TQRPage::SetBottomMargin(long double Value) {
    CheckLength(Value, "a margin");
    BottomMarginMM = UnitsToMM(Value, Units());
}
long double TQRPage::GetLeftMargin() const { return MMToUnits(LeftMarginMM, Units()); }
void TQRPage::SetLeftMargin(long double Value) {
    CheckLength(Value, "a margin");
    LeftMarginMM = UnitsToMM(Value, Units());
}
long double TQRPage::GetRightMargin() const { return MMToUnits(RightMarginMM, Units()); }
void TQRPage::SetRightMargin(long double Value) {
    CheckLength(Value, "a margin");
    RightMarginMM = UnitsToMM(Value, Units());
}
void TQRPage::SetColumns(int Value) {
    // The lower bound matters beyond the message: TRun, LayOutForDesign and Paint divide by
    // Columns.
    if (Value < 1 || Value > MaxColumns)
        throw EPropertyError(std::to_string(Value) + " is not a number of columns (1 to " +
                             std::to_string(MaxColumns) + ")");
    Columns = Value;
}
long double TQRPage::GetColumnSpace() const { return MMToUnits(ColumnSpaceMM, Units()); }
void TQRPage::SetColumnSpace(long double Value) {
    CheckLength(Value, "a column space");
    ColumnSpaceMM = UnitsToMM(Value, Units());
}

// Gives the sheet upright, before Orientation is applied. A4 is filled in first and stays unless
// another size replaces it.
void TQRPage::Sheet(long double& width, long double& length) const {
    width = A4WidthMM;
    length = A4LengthMM;
    if (PaperSize == TQRPaperSize::Letter) {
        width = LetterWidthMM;
        length = LetterLengthMM;
    } else if (PaperSize == TQRPaperSize::Custom) {
        // Written as "not greater than zero" so that a NaN is refused along with zero. The error
        // comes when the paper is measured, not when PaperSize is set, so the size may be chosen
        // before its Width and Length.
        if (!(CustomWidthMM > 0) || !(CustomLengthMM > 0))
            throw EReportError(NameOf(Report, "the report") +
                               ": a Custom paper size needs the page's Width and Length");
        width = CustomWidthMM;
        length = CustomLengthMM;
    }
}

long double TQRPage::PaperWidthMM() const {
    long double w = 0, l = 0;
    Sheet(w, l);
    // Landscape swaps the two sides: A4 is then 297 mm wide and 210 mm long. PaperLengthMM makes
    // the matching swap, and the two must stay in step.
    return Orientation == TPrinterOrientation::poLandscape ? l : w;
}

long double TQRPage::PaperLengthMM() const {
    long double w = 0, l = 0;
    Sheet(w, l);
    return Orientation == TPrinterOrientation::poLandscape ? w : l;
}

const TClassInfo& TQRPage::ClassInfo() {
    using T = TQRPage;
    // Lengths depend on the report's units, so only unit-free ones have declared defaults.
    static const TClassInfo info{
        "TQRPage",
        nullptr,
        {
            EnumProperty<&T::GetPaperSize, &T::SetPaperSize>(
                "PaperSize", "TQRPaperSize", {"A4", "Letter", "Custom"}, DefaultPaperSize),
            EnumProperty<&T::GetOrientation, &T::SetOrientation>(
                "Orientation", "TPrinterOrientation", {"poPortrait", "poLandscape"},
                DefaultOrientation),
            DoubleProperty<&T::GetWidth, &T::SetWidth>("Width", 0.0),
            DoubleProperty<&T::GetLength, &T::SetLength>("Length", 0.0),
            DoubleProperty<&T::GetTopMargin, &T::SetTopMargin>("TopMargin"),
            DoubleProperty<&T::GetBottomMargin, &T::SetBottomMargin>("BottomMargin"),
            DoubleProperty<&T::GetLeftMargin, &T::SetLeftMargin>("LeftMargin"),
            DoubleProperty<&T::GetRightMargin, &T::SetRightMargin>("RightMargin"),
            IntegerProperty<&T::GetColumns, &T::SetColumns>("Columns", DefaultColumns),
            DoubleProperty<&T::GetColumnSpace, &T::SetColumnSpace>("ColumnSpace", 0.0),
        }};
    return info;
}

// ---- TQRBand

long double TQRBandSize::GetHeight() const {
    const TQuickRep* report = Band.ParentReport();
    return MMToUnits(HeightMM, report ? report->GetUnits() : TQuickRep::DefaultUnits);
}

void TQRBandSize::SetHeight(long double Value) {
    CheckLength(Value, "a band height");
    // A height set before the band is on its report is taken in the default units. Placing the
    // band later keeps the stored millimetres, so for a report in other units set the parent
    // first.
    const TQuickRep* report = Band.ParentReport();
    HeightMM = UnitsToMM(Value, report ? report->GetUnits() : TQuickRep::DefaultUnits);
}

const TClassInfo& TQRBandSize::ClassInfo() {
    using T = TQRBandSize;
    static const TClassInfo info{
        "TQRBandSize", nullptr, {DoubleProperty<&T::GetHeight, &T::SetHeight>("Height")}};
    return info;
}

TQRBand::TQRBand(TComponent* AOwner) : TWinControl(AOwner), Size(*this) {
    BandType = DefaultBandType;
    Size.HeightMM = DefaultHeightMM;
}

void TQRBand::SetParent(TWinControl* value) {
    if (value && !dynamic_cast<TQuickRep*>(value))
        throw EComponentError("TQRBand" + (GetName().empty() ? "" : " " + GetName()) +
                              " can be placed on a report (TQuickRep) only, not on a " +
                              std::string(value->ClassType().ClassName));
    TWinControl::SetParent(value);
}

void TQRBand::SetParentComponent(TComponent* parent) {
    if (parent && !dynamic_cast<TQuickRep*>(parent))
        throw EComponentError("TQRBand" + (GetName().empty() ? "" : " " + GetName()) +
                              " can be placed on a report (TQuickRep) only, not on a " +
                              std::string(parent->ClassType().ClassName));
    // The check above makes this cast sound; null passes it and takes the band off its report.
    SetParent(static_cast<TQuickRep*>(parent));
}

TQuickRep* TQRBand::ParentReport() const { return dynamic_cast<TQuickRep*>(GetParent()); }

// Only controls placed directly on the band are listed, in the order of GetControls, which is
// therefore the order they print and paint in. The list is a copy, so adding a control during a
// loop over it does not disturb the loop.
std::vector<TQRPrintable*> TQRBand::Printables() const {
    std::vector<TQRPrintable*> list;
    for (TControl* c : GetControls())
        if (auto* p = dynamic_cast<TQRPrintable*>(c)) list.push_back(p);
    return list;
}

void TQRBand::PrintAt(long double OffsetX, long double OffsetY) {
    for (TQRPrintable* p : Printables())
        if (p->GetVisible()) p->Print(OffsetX, OffsetY);
    // Called after the band's elements have printed, once per placing: a detail band calls it for
    // each record, a page header for each page.
    if (AfterPrint) AfterPrint(this);
}

void TQRBand::Paint() {
    TForm* form = ParentForm();
    if (!form) return;
    TCanvas& canvas = form->GetCanvas();
    for (TQRPrintable* p : Printables()) {
        if (!p->GetVisible()) continue;
        // The frame goes first, so that the element's own painting lies over it.
        Frame(canvas, p->BoundsInForm(), PrintableColor);
        p->Paint();
    }
    // The outline last, so printables that fill their boxes do not hide it.
    Frame(canvas, BoundsInForm(), BandColor);
}

const TClassInfo& TQRBand::ClassInfo() {
    using T = TQRBand;
    static const TClassInfo info{
        "TQRBand",
        &TComponent::ClassInfo(),
        {
            EnumProperty<&T::GetBandType, &T::SetBandType>(
                "BandType", "TQRBandType",
                {"rbTitle", "rbPageHeader", "rbDetail", "rbPageFooter", "rbSummary"},
                DefaultBandType),
            ObjectProperty<static_cast<TQRBandSize* (T::*)()>(&T::GetSize)>(
                "Size", TQRBandSize::ClassInfo()),
        },
        [](TComponent* owner) -> TComponent* { return new TQRBand(owner); }};
    return info;
}

// ---- TQuickRep

TQuickRep::TQuickRep(TComponent* AOwner)
    : TWinControl(AOwner),
      Page(std::make_unique<TQRPage>(*this)),
      QRPrinter(std::make_unique<TQRPrinter>(*this)) {
    Units = DefaultUnits;
    SetColor(clWhite);
}

TQuickRep::~TQuickRep() = default;

void TQuickRep::SetDataSet(TDataSet* Value) {
    // Setting the same data set again must not cancel and renew the notification. A different one
    // is swapped so that only the current data set reports its destruction here.
    if (Value == DataSet) return;
    if (DataSet) DataSet->RemoveFreeNotification(this);
    DataSet = Value;
    if (DataSet) DataSet->FreeNotification(this);
}

void TQuickRep::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Without this a data set destroyed before the report would leave a dangling pointer for the
    // next Print.
    if (Operation == TOperation::opRemove && AComponent == DataSet) DataSet = nullptr;
}

std::vector<TQRBand*> TQuickRep::Bands() const {
    std::vector<TQRBand*> list;
    for (TControl* c : GetControls())
        if (auto* b = dynamic_cast<TQRBand*>(c)) list.push_back(b);
    return list;
}

// Null when the report has no such band. Of several it finds the first, but Print and
// SaveDesignToPng call CheckLayout beforehand, which refuses duplicates.
TQRBand* TQuickRep::BandOfType(TQRBandType type) const {
    for (TQRBand* b : Bands())
        if (b->GetBandType() == type) return b;
    return nullptr;
}

int TQuickRep::ScreenPixels(long double mm) {
    // At 96 pixels per inch, 210 mm come to 793.7 and so to 794 pixels.
    return RoundToInt(mm / MillimetresPerInch * Screen.GetPixelsPerInch());
}

// Changes nothing and throws at the first problem found, so callers run it before they open data,
// start a job or touch the form. TRun relies on what it establishes: one band per type, a detail
// band, and columns wider than zero.
void TQuickRep::CheckLayout() const {
    const std::string name = NameOf(*this, "the report");
    std::vector<TQRBand*> seen;
    for (TQRBand* b : Bands()) {
        for (TQRBand* other : seen)
            if (other->GetBandType() == b->GetBandType())
                throw EReportError(name + ": two " + std::string(BandTypeName(b->GetBandType())) +
                                   " bands, " + NameOf(*other, "(unnamed)") + " and " +
                                   NameOf(*b, "(unnamed)") + "; a report has one band of each type");
        seen.push_back(b);
    }
    const TQRPage& page = *Page;
    const long double width = page.PaperWidthMM() - page.LeftMarginMM - page.RightMarginMM;
    const long double length = page.PaperLengthMM() - page.TopMarginMM - page.BottomMarginMM;
    if (!(width > 0) || !(length > 0))
        throw EReportError(name + ": the margins leave no room on the page");
    // An A4 sheet with side margins of 10 mm leaves 190 mm. Three columns 5 mm apart then share
    // 180 mm, while a space of 95 mm would use up all 190 and is refused.
    if (!(width - (page.Columns - 1) * page.ColumnSpaceMM > 0))
        throw EReportError(name + ": " + std::to_string(page.Columns) +
                           " columns and their spaces are wider than the page between its margins");
    long double frame = 0;
    for (TQRBandType t : {TQRBandType::rbPageHeader, TQRBandType::rbPageFooter})
        if (const TQRBand* b = BandOfType(t)) frame += b->GetHeightMM();
    // Equality is refused too, as it would leave no height at all for the bands between header and
    // footer.
    if (frame >= length)
        throw EReportError(name + ": the page header and footer leave no room on the page");
    if (!BandOfType(TQRBandType::rbDetail))
        throw EReportError(name + ": no detail band (a band's BandType is rbTitle unless set "
                                  "to rbDetail)");
    // Bands and printables made for the report but never placed would print nothing.
    const TComponent* const owners[] = {this, GetOwner()};
    for (const TComponent* owner : owners) {
        // The report itself may have no owner.
        if (!owner) continue;
        for (const TComponent* c : owner->GetComponents()) {
            if (auto* b = dynamic_cast<const TQRBand*>(c); b && !b->GetParent())
                throw EReportError(name + ": the band " + NameOf(*b, "(unnamed)") +
                                   " is on no report; give it the report as its parent");
            if (auto* p = dynamic_cast<const TQRPrintable*>(c); p && !p->GetParent())
                throw EReportError(name + ": " + NameOf(*p, "a printable") +
                                   " is on no band; give it a band as its parent");
        }
    }
}

// One run: where the next band goes on the page, in millimetres from the paper's top left.
struct TQuickRep::TRun {
    explicit TRun(TQuickRep& report)
        : Report(report),
          Printer(report.GetQRPrinter()),
          Page(*report.Page),
          Header(report.BandOfType(TQRBandType::rbPageHeader)),
          Footer(report.BandOfType(TQRBandType::rbPageFooter)),
          Detail(report.BandOfType(TQRBandType::rbDetail)) {
        Left = Page.LeftMarginMM;
        Length = Page.PaperLengthMM();
        const long double width = Page.PaperWidthMM() - Page.LeftMarginMM - Page.RightMarginMM;
        ColumnWidth = (width - (Page.Columns - 1) * Page.ColumnSpaceMM) / Page.Columns;
        // The lowest point a body band may reach. On a sheet 297 mm long with a bottom margin of
        // 10 mm and a footer of 15 mm it is 272 mm.
        Limit = Length - Page.BottomMarginMM - (Footer ? Footer->GetHeightMM() : 0);
    }

    void StartPage() {
        // The printer must already be on the new page, through BeginDoc or NewPage. Body stays
        // false after the header, so a page with only a header still counts as empty.
        Y = Page.TopMarginMM;
        Body = false;
        if (Header) {
            Place(*Header, Left, Y);
            Y += Header->GetHeightMM();
        }
    }

    void EndPage() {
        // Set from the bottom edge and independent of Y, so the footer stays in place however
        // little the page holds.
        if (Footer)
            Place(*Footer, Left, Length - Page.BottomMarginMM - Footer->GetHeightMM());
    }

    // A band of this height goes on the next page unless it fits here; on a page that holds
    // nothing else yet it goes where it is, fitting or not.
    void MakeRoom(long double height) {
        // With Limit at 272 and Y at 250, a band of 22 mm still fits exactly and one of 30 mm
        // moves on. Testing Body first keeps a band taller than the page from leaving an empty
        // page behind it.
        if (!Body || Y + height <= Limit) return;
        EndPage();
        Printer.NewPage();
        // Raised between the old page's footer and the new page's header, so whatever reads the
        // number while printing gets the right page in both.
        ++Report.PageNumber;
        StartPage();
    }

    void Band(TQRBand* band) {
        // Lets callers pass the result of BandOfType directly, also when the report lacks that
        // band.
        if (!band) return;
        // Closes a partly filled row first; otherwise the band would print over the last row of
        // records.
        EndRow();
        MakeRoom(band->GetHeightMM());
        Place(*band, Left, Y);
        Y += band->GetHeightMM();
        Body = true;
    }

    // Labels fill a row across the columns, then the next row down.
    void DetailRecord() {
        if (!Detail) return;
        // Only the first column asks for room. The others share its Y, and a page break within a
        // row would tear the row apart.
        if (Column == 0) MakeRoom(Detail->GetHeightMM());
        // With a left margin of 10 mm, columns of 60 mm and spaces of 5 mm, the third column has
        // Column 2 and starts at 10 + 2 * 65 = 140 mm.
        Place(*Detail, Left + Column * (ColumnWidth + Page.ColumnSpaceMM), Y);
        Body = true;
        if (++Column == Page.Columns) EndRow();
    }

    void EndRow() {
        // A full row has already been closed by DetailRecord, so this makes a second call
        // harmless. Past this test Detail is not null, since only DetailRecord raises Column.
        if (Column == 0) return;
        Column = 0;
        Y += Detail->GetHeightMM();
    }

    void Place(TQRBand& band, long double xMM, long double yMM) {
        // The run counts in millimetres, but PrintAt and PrinterBox expect offsets in the report's
        // units.
        const TQRUnit units = Report.GetUnits();
        band.PrintAt(MMToUnits(xMM, units), MMToUnits(yMM, units));
    }

    TQuickRep& Report;
    TQRPrinter& Printer;
    const TQRPage& Page;
    TQRBand* Header;
    TQRBand* Footer;
    TQRBand* Detail;
    long double Left = 0;
    long double Length = 0;
    long double ColumnWidth = 0;
    long double Limit = 0;
    long double Y = 0;
    bool Body = false;  // something besides the page header is on this page
    int Column = 0;
};

void TQuickRep::Print() {
    const std::string name = NameOf(*this, "the report");
    // An AfterPrint handler could call Print again, and a nested run would reset the page and
    // record numbers of the one in progress.
    if (Running) throw EReportError(name + " is already running");
    CheckLayout();

    // A data set the report opens it closes again, also when the run fails.
    struct TOpened {
        TDataSet* Data = nullptr;
        ~TOpened() {
            if (Data) Data->Close();
        }
    } opened;
    if (DataSet && !DataSet->GetActive()) {
        DataSet->Open();
        // Noted only after Open has succeeded, so a failed opening is not followed by Close. A
        // data set that was already active stays open after the run, though its current record has
        // moved.
        opened.Data = DataSet;
    }

    struct TRunning {
        bool& Flag;
        explicit TRunning(bool& flag) : Flag(flag) { Flag = true; }
        ~TRunning() { Flag = false; }
    } running(Running);
    PageNumber = 1;
    RecordNumber = 0;
    // Taken once, so the run has a single time however long it prints.
    StartTime = std::time(nullptr);
    // After the data set is open, because elements such as TQRDBText look up their fields now, and
    // before BeginDoc, so that a failure here leaves no job to abort.
    for (TQRBand* band : Bands())
        for (TQRPrintable* p : band->Printables()) p->Prepare();

    TRun run(*this);
    TQRPrinter& printer = GetQRPrinter();
    printer.BeginDoc();
    try {
        run.StartPage();
        run.Band(BandOfType(TQRBandType::rbTitle));
        if (DataSet) {
            // Starts from the first record wherever the data set stood. With no records the loop
            // is skipped, and title, summary, header and footer still print.
            DataSet->First();
            while (!DataSet->GetEof()) {
                ++RecordNumber;
                run.DetailRecord();
                DataSet->Next();
            }
        } else {
            // Without a data set the detail band prints once, as record 1.
            RecordNumber = 1;
            run.DetailRecord();
        }
        run.EndRow();
        run.Band(BandOfType(TQRBandType::rbSummary));
        run.EndPage();
        // Inside the try block, so a failure to finish the document is also followed by Abort.
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        // Passes on the original exception, so the caller learns the cause after the job has been
        // dropped.
        throw;
    }
}

// ---- design view

void TQuickRep::LayOutForDesign() {
    const TQRPage& page = *Page;
    const long double width = page.PaperWidthMM() - page.LeftMarginMM - page.RightMarginMM;
    const long double column = (width - (page.Columns - 1) * page.ColumnSpaceMM) / page.Columns;
    // Page header, title, detail and summary are stacked downwards from here, one of each and
    // without page breaks. The footer is set from the bottom edge and does not move y.
    long double y = page.TopMarginMM;
    auto place = [&](TQRBandType type, long double at, bool advance) {
        TQRBand* band = BandOfType(type);
        if (!band) return;
        // The detail band is as wide as one column; Paint outlines its repeats. The other bands
        // span the page between the margins.
        const long double w = type == TQRBandType::rbDetail ? column : width;
        band->SetBounds(ScreenPixels(page.LeftMarginMM), ScreenPixels(at), ScreenPixels(w),
                        ScreenPixels(band->GetHeightMM()));
        if (advance) y += band->GetHeightMM();
    };
    place(TQRBandType::rbPageHeader, y, true);
    place(TQRBandType::rbTitle, y, true);
    place(TQRBandType::rbDetail, y, true);
    place(TQRBandType::rbSummary, y, true);
    if (const TQRBand* footer = BandOfType(TQRBandType::rbPageFooter))
        place(TQRBandType::rbPageFooter,
              page.PaperLengthMM() - page.BottomMarginMM - footer->GetHeightMM(), false);
    // Brings the elements' pixel bounds back in line with their sizes at the screen's present
    // resolution.
    for (TQRBand* band : Bands())
        for (TQRPrintable* p : band->Printables()) p->UpdateBoundsFromSize();
}

void TQuickRep::Paint() {
    TForm* form = ParentForm();
    if (!form) return;
    TCanvas& canvas = form->GetCanvas();
    const TRect box = BoundsInForm();
    const TPoint at{box.Left, box.Top};
    canvas.Pen.Color = GetColor();
    canvas.Brush.Color = GetColor();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
    const TQRPage& page = *Page;
    const int left = ClampedAdd(at.X, ScreenPixels(page.LeftMarginMM));
    const int top = ClampedAdd(at.Y, ScreenPixels(page.TopMarginMM));
    const int right = ClampedAdd(at.X, ScreenPixels(page.PaperWidthMM() - page.RightMarginMM));
    const int bottom = ClampedAdd(at.Y, ScreenPixels(page.PaperLengthMM() - page.BottomMarginMM));
    Frame(canvas, {left, top, right, bottom}, MarginColor);
    if (const TQRBand* detail = BandOfType(TQRBandType::rbDetail)) {
        // The columns the detail band repeats in, beside the band itself.
        const TRect d = detail->BoundsInForm();
        const long double width = page.PaperWidthMM() - page.LeftMarginMM - page.RightMarginMM;
        const long double column =
            (width - (page.Columns - 1) * page.ColumnSpaceMM) / page.Columns;
        // Starts at 1 because the band's own frame marks column 0. Each position is computed from
        // millimetres, so rounding does not add up from column to column.
        for (int c = 1; c < page.Columns; ++c) {
            const int x =
                ClampedAdd(at.X, ScreenPixels(page.LeftMarginMM + c * (column + page.ColumnSpaceMM)));
            Frame(canvas, {x, d.Top, ClampedAdd(x, detail->GetWidth()), d.Bottom}, ColumnColor);
        }
    }
    // Bands come last, so their frames and contents lie over the margin and column outlines.
    for (TQRBand* band : Bands())
        if (band->GetVisible()) band->Paint();
}

void TQuickRep::SaveDesignToPng(const std::string& path) {
    CheckLayout();
    // At least one pixel each way, even for a tiny Custom paper that rounds to zero.
    const int width = std::max(ScreenPixels(Page->PaperWidthMM()), 1);
    const int height = std::max(ScreenPixels(Page->PaperLengthMM()), 1);
    // Declared before the guard below, which is therefore destroyed first and takes the report off
    // this form while the form still exists. Reversing the two would leave the report on a
    // destroyed parent.
    TForm form(nullptr);
    form.SetBounds(0, 0, width, height);
    // Shown on a form in design mode for the picture, then back as it was.
    struct TShown {
        TQuickRep& Report;
        TWinControl* Parent;
        TRect Bounds;
        bool Designing;
        ~TShown() {
            Report.SetDesigning(Designing);
            Report.SetParent(Parent);
            Report.SetBounds(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
        }
    } shown{*this, GetParent(), {GetLeft(), GetTop(), GetWidth(), GetHeight()}, IsDesigning()};
    SetDesigning(true);
    SetParent(&form);
    SetBounds(0, 0, width, height);
    // Needs the report's own bounds set, and must run before the form paints, since Paint draws
    // the bands where their bounds say.
    LayOutForDesign();
    form.Paint();
    if (!form.SurfaceProblem().empty())
        throw EReportError(NameOf(*this, "the report") + ": the design view cannot be drawn: " +
                           form.SurfaceProblem());
    try {
        form.SaveToPng(path);
    } catch (const EDeviceError& e) {
        // Turned into the report's own error type, so callers handle one type for layout, drawing
        // and file problems.
        throw EReportError(e.what());
    }
}

const TClassInfo& TQuickRep::ClassInfo() {
    using T = TQuickRep;
    static const TClassInfo info{
        "TQuickRep",
        &TComponent::ClassInfo(),
        {
            ComponentProperty<&T::GetDataSet, &T::SetDataSet>("DataSet"),
            EnumProperty<&T::GetUnits, &T::SetUnits>("Units", "TQRUnit", {"MM", "Inches"},
                                                     DefaultUnits),
            ObjectProperty<static_cast<TQRPage* (T::*)()>(&T::GetPage)>("Page",
                                                                      TQRPage::ClassInfo()),
        },
        [](TComponent* owner) -> TComponent* { return new TQuickRep(owner); }};
    return info;
}

}  // namespace barcd
