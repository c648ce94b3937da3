#include "cli/SheetReport.h"

#include <algorithm>
#include <climits>

#include "Barqr4/QRBarcode.h"
#include "cli/DataOptions.h"
#include "cli/PrinterOptions.h"
#include "render/Sizing.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/report/Labels.h"
#include "platform/report/QuickRep.h"

namespace barcd::cli {

namespace {

// Rows are printed this much (mm) closer than their pitch, so that rounding never pushes
// the last row of a page onto the next: a few nanometres over a page, far below a pixel.
constexpr long double RowSlack = 1e-6L;

// The label's inside: the symbol keeps this far from the label's edges (mm, at most), and
// a caption takes a line under it with a small gap, a tenth of the label's height within
// these bounds.
constexpr double PadX = 3, PadY = 2, MinPad = 1;
constexpr double MinCaptionLine = 3.3, MaxCaptionLine = 5, CaptionGap = 0.5;
// Where the label's parts go within it, in millimetres from its top left.
struct TLabelBoxes {
    double SymbolLeft = 0, SymbolTop = 0, SymbolWidth = 0, SymbolHeight = 0;
    double CaptionTop = 0, CaptionHeight = 0;
    int CaptionPoints = 0;
};

TLabelBoxes LabelBoxes(const TSheetLayout& s, bool caption) {
    TLabelBoxes b;
    // Text keeps at least MinPad from the label's edges, whatever its size.
    const double padX = std::max(MinPad, std::min(PadX, s.LabelWidth / 10));
    const double padY = std::max(MinPad, std::min(PadY, s.LabelHeight / 10));
    const double inside = s.LabelHeight - 2 * padY;
    b.SymbolLeft = padX;
    b.SymbolTop = padY;
    b.SymbolWidth = s.LabelWidth - 2 * padX;
    b.SymbolHeight = inside;
    if (caption) {
        b.CaptionHeight =
            std::min(std::clamp(s.LabelHeight / 10, MinCaptionLine, MaxCaptionLine), inside / 3);
        const double gap = std::min(CaptionGap, inside / 10);
        b.SymbolHeight = inside - b.CaptionHeight - gap;
        b.CaptionTop = padY + b.SymbolHeight + gap;
        // A line of text is about 1.15 times its point size; some room is left above it.
        b.CaptionPoints = std::max(1, static_cast<int>(b.CaptionHeight / 25.4 * 72 / 1.25));
    }
    return b;
}

// Puts each row of labels at its place on the page. The report stacks detail bands one
// under the other, so a band is a row's pitch high; the first row of a page has no gap
// above it and the others have theirs at their top, which lets the last row end where its
// labels end even when the gap between rows is larger than the margins. It prints first on
// its band, sets the band's height for the row, and moves the label's parts down by the
// gap above them.
class TRowPlacer : public TQRPrintable {
public:
    TRowPlacer(TComponent* owner, const TSheetLayout& sheet) : TQRPrintable(owner), Sheet(sheet) {}

    void Follow(TQRPrintable* p) { Parts.push_back({p, p->GetSize()->GetTop()}); }

    void Print(long double, long double) override {
        const TQuickRep* report = ParentReport();
        const long k = report->GetRecordNumber();
        const int row = static_cast<int>((k - 1) % Sheet.PerSheet() / Sheet.Columns);
        const long double gap = row == 0 ? 0 : Sheet.RowGap;
        // Read after this row: how far down the next row starts, and whether it fits.
        ParentBand()->GetSize()->SetHeight(gap + Sheet.LabelHeight - RowSlack);
        for (auto& [part, top] : Parts) part->GetSize()->SetTop(top + gap);
    }

private:
    const TSheetLayout& Sheet;
    std::vector<std::pair<TQRPrintable*, long double>> Parts;
};

// The label's symbol: the report component bound to the text's field, given its type per
// record and a box that suits the type, and telling the host what it drew.
class TSheetBarcode : public TQRBarcode {
public:
    TSheetBarcode(TComponent* owner, const TSheetJob& job, TDataSet& data, TLabelBoxes boxes)
        : TQRBarcode(owner), Job(job), Data(data), Boxes(boxes) {}

    void Print(long double OffsetX, long double OffsetY) override {
        TLabelDrawn label;
        label.Record = ParentReport()->GetRecordNumber();
        label.Type = Job.TypeOf(label.Record, &label.Problem);
        std::string unbound;
        if (label.Problem.empty()) unbound = TextOf(label);
        if (label.Problem.empty() && Job.Refuses) label.Problem = Job.Refuses(label);
        if (label.Problem.empty()) {
            Top = GetSize()->GetTop();
            PlaceFor(label);
            DrawLabel(label, unbound, OffsetX, OffsetY);
        }
        Job.Printed(label);
    }

private:
    // The field's value and the text the component draws from it. A type with a prefix
    // (drawn as another type with a leading digit) may need another text than the binding
    // gives: that text is given back, to draw unbound for once; else nothing.
    std::string TextOf(TLabelDrawn& label) {
        TField* field = GetBoundField();
        if (field) label.Problem = SymbolTextProblem(*field, label.Type);
        if (!label.Problem.empty()) return {};  // Print tells of it
        label.Given = field ? field->GetAsString() : GetText();
        SetBarCodeType(label.Type.Type());
        const auto text = BoundComponentText(label.Type, label.Given);
        if (!text) {
            label.Problem = LengthProblem(label.Type, KeptText(label.Given).size());
            return {};
        }
        label.Text = *text;
        return *text == PaddedText(Traits(label.Type.Type()), KeptText(label.Given)) ? "" : *text;
    }

    void DrawLabel(TLabelDrawn& label, const std::string& unbound, long double OffsetX,
                   long double OffsetY) {
        TQRPrinter& P = ParentReport()->GetQRPrinter();
        const TQRPrintableSize& size = *GetSize();
        label.AreaWidth = P.XPos(size.GetLeft() + OffsetX + size.GetWidth()) -
                          P.XPos(size.GetLeft() + OffsetX);
        label.PixelsPerInch = P.GetResolutionX();
        // The canvas prepared as a host prepares one, so the digits EAN and UPC symbols
        // write are in the bar colour; as it was again afterwards.
        TCanvas& canvas = P.GetCanvas();
        struct TPrepared {
            TCanvas& C;
            TColor Font, Brush;
            ~TPrepared() {
                C.Font.Color = Font;
                C.Brush.Color = Brush;
            }
        } prepared{canvas, canvas.Font.Color, canvas.Brush.Color};
        canvas.Font.Color = GetBarColor();
        canvas.Brush.Color = GetColor();
        if (unbound.empty()) {
            TQRBarcode::Print(OffsetX, OffsetY);
        } else {
            struct TRebind {
                TSheetBarcode& B;
                ~TRebind() {
                    B.SetDataSet(&B.Data);
                    B.SetDataField(B.Job.Field);
                }
            } rebind{*this};
            SetDataSet(nullptr);
            SetDataField(Job.Field);
            SetText(unbound);
            TQRBarcode::Print(OffsetX, OffsetY);
        }
        label.Text = GetText();
        label.Report = GetPrintReport();
    }

    // The symbol's box in the space above the caption, centred both ways, with the
    // proportions its type wants (found by drawing it), and a warning when the label is too
    // narrow for the module its standard asks.
    void PlaceFor(TLabelDrawn& label) {
        TQRPrinter& P = ParentReport()->GetQRPrinter();
        const int dpi = P.GetResolutionX();
        const double pxPerMm = dpi / 25.4;
        const TBarCodeType t = label.Type.Type();
        // By the text drawn, which ends at a NUL the value may hold.
        const bool ean8 = t == TBarCodeType::EAN8 ||
                          (t == TBarCodeType::EAN && label.Text.size() <= 8);
        const std::string kept = GetText();
        SetText(label.Text);  // drawn as Print will draw it
        const TLabelSymbol box = SizeOnLabel(
            label.Type, ean8, dpi, static_cast<int>(Boxes.SymbolWidth * pxPerMm),
            static_cast<int>(Boxes.SymbolHeight * pxPerMm),
            [&](int width) { return DrawAt(width); });
        SetText(kept);
        // Half a pixel more, so the box's edges converted to printer pixels never lose one.
        SetBox((box.Width + 0.5) / pxPerMm, (box.Height + 0.5) / pxPerMm);
        label.Warning = box.Warning;
    }

    void SetBox(double width, double height) {
        width = std::min(width, Boxes.SymbolWidth);
        height = std::min(height, Boxes.SymbolHeight);
        GetSize()->SetWidth(width);
        GetSize()->SetLeft(Boxes.SymbolLeft + (Boxes.SymbolWidth - width) / 2);
        GetSize()->SetHeight(height);
        GetSize()->SetTop(Top + (Boxes.SymbolHeight - height) / 2);
    }

    // Draws the text onto a recording in a box of that many printer pixels across and gives
    // its narrowest bar and the span of its bars.
    TSymbolMeasure DrawAt(int width) {
        TQRPrinter& P = ParentReport()->GetQRPrinter();
        TRecordingDevice device(1 << 20, 1 << 20, P.GetResolutionX(), P.GetResolutionY());
        TCanvas canvas(&device);
        TDrawReport report;
        {
            TPrinterBounds held(*this);  // Size stays
            SetBounds(0, 0, width, P.YPos(Boxes.SymbolHeight) - P.YPos(0));
            DrawBarCode(&canvas, P.GetResolutionX(), report);
        }
        TSymbolMeasure m;
        if (!report.Drawn()) return m;
        long narrow = LONG_MAX, from = LONG_MAX, to = LONG_MIN;
        for (const TRecordedOp& op : device.Ops())
            if (op.Kind == TRecordedOp::TKind::Rect && op.Brush.Color == GetBarColor() &&
                op.Rect.Width() > 0) {
                narrow = std::min<long>(narrow, op.Rect.Width());
                from = std::min<long>(from, op.Rect.Left);
                to = std::max<long>(to, op.Rect.Right);
            }
        if (narrow != LONG_MAX) m = {static_cast<int>(narrow), static_cast<int>(to - from)};
        return m;
    }

    const TSheetJob& Job;
    TDataSet& Data;
    TLabelBoxes Boxes;
    double Top = 0;  // the symbol space's top on the band, as the row placer has put it
};

// The caption under a label's symbol, on one line across the label: the field's value or
// the fixed line, control characters shown as spaces. A caption too long for the line is set
// smaller, down to 6 points, and past that cut with an ellipsis, and the job is told.
class TSheetCaption : public TQRCustomLabel {
public:
    static constexpr int LeastPoints = 6;

    TSheetCaption(TComponent* owner, const TSheetJob& job, TDataSet& data, int points)
        : TQRCustomLabel(owner), Job(job), Data(data), Points(points) {}

    std::string PrintText() const override { return Line; }
    std::string DesignText() const override {
        return Job.CaptionField.empty() ? Job.Caption : Job.CaptionField;
    }

    void Print(long double OffsetX, long double OffsetY) override {
        TCanvas& canvas = ParentReport()->GetQRPrinter().GetCanvas();
        const int ppi = GetDeviceCaps(canvas.Handle(), LOGPIXELSY);
        const int room = PrinterBox(OffsetX, OffsetY).Width();
        const std::string text = Spaced(Raw());
        TCanvas measure(canvas.GetDevice());
        auto widthAt = [&](const std::string& s, int points) {
            GetFont()->SetSize(points);
            measure.Font = GetFont()->At(ppi);
            return measure.TextExtentUtf8(s).Width;
        };
        int points = Points;
        while (points > LeastPoints && widthAt(text, points) > room) --points;
        Line = text;
        if (widthAt(text, points) > room) {
            Line = Cut(text, [&](const std::string& s) { return widthAt(s, points) <= room; });
            if (Job.CaptionCut) Job.CaptionCut(ParentReport()->GetRecordNumber(), text, Line);
        }
        GetFont()->SetSize(points);
        TQRCustomLabel::Print(OffsetX, OffsetY);
        GetFont()->SetSize(Points);
    }

private:
    std::string Raw() const {
        if (Job.CaptionField.empty()) return Job.Caption;
        const TField* field = Data.FindField(Job.CaptionField);
        return field ? field->GetAsUtf8() : std::string();
    }

    // Tabs, line breaks and other control characters would draw as missing-glyph boxes.
    static std::string Spaced(std::string s) {
        for (char& c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        return s;
    }

    // The longest start of the text, whole characters, that fits with an ellipsis after it.
    static std::string Cut(const std::string& text, const std::function<bool(const std::string&)>& fits) {
        static const std::string ellipsis = "\xE2\x80\xA6";
        std::vector<std::size_t> ends;  // where each UTF-8 character ends
        for (std::size_t i = 1; i <= text.size(); ++i)
            if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                ends.push_back(i);
        std::size_t lo = 0, hi = ends.size();  // characters kept: lo fit, more than hi do not
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            if (fits(text.substr(0, ends[mid - 1]) + ellipsis)) lo = mid;
            else hi = mid - 1;
        }
        return (lo == 0 ? std::string() : text.substr(0, ends[lo - 1])) + ellipsis;
    }

    const TSheetJob& Job;
    TDataSet& Data;
    const int Points;
    std::string Line;
};

// An empty summary band: it prints after the last label, before the file is written.
void AddLastBand(TQuickRep& report, const std::function<void()>& beforeWrite) {
    auto* summary = new TQRBand(&report);
    summary->SetParent(&report);
    summary->SetBandType(TQRBandType::rbSummary);
    summary->GetSize()->SetHeight(0);
    if (beforeWrite) summary->AfterPrint = [beforeWrite](TQRBand*) { beforeWrite(); };
}

// The report's paper and margins: the labels' outer edges; past them on the right and at the
// bottom is margin.
void SetPage(TQuickRep& report, const TSheetLayout& s) {
    report.SetUnits(TQRUnit::MM);
    TQRPage& page = *report.GetPage();
    if (s.Paper != TSheetPaper::A4 && s.Paper != TSheetPaper::Letter) {
        page.SetPaperSize(TQRPaperSize::Custom);
        page.SetWidth(s.PaperWidth());
        page.SetLength(s.PaperLength());
    } else {
        page.SetPaperSize(s.Paper == TSheetPaper::A4 ? TQRPaperSize::A4 : TQRPaperSize::Letter);
    }
    page.SetOrientation(TPrinterOrientation::poPortrait);
    page.SetLeftMargin(s.LeftMargin);
    page.SetTopMargin(s.TopMargin);
    page.SetRightMargin(std::max(0.0, s.PaperWidth() - s.LabelLeft(s.Columns - 1) - s.LabelWidth));
    page.SetBottomMargin(std::max(0.0, s.PaperLength() - s.LabelTop(s.Rows - 1) - s.LabelHeight));
    page.SetColumns(s.Columns);
    page.SetColumnSpace(s.ColumnGap);
}

// The caption under the symbol: the field's value, or the fixed line.

}  // namespace

TSheetOutcome PrintSheet(const TSheetJob& job, TDataSet& data) {
    const TSheetLayout& s = job.Sheet;
    TQuickRep report(nullptr);
    SetPage(report, s);
    report.SetDataSet(&data);

    auto* detail = new TQRBand(&report);
    detail->SetParent(&report);
    detail->SetBandType(TQRBandType::rbDetail);
    detail->GetSize()->SetHeight(s.LabelHeight - RowSlack);
    auto* rows = new TRowPlacer(&report, s);
    rows->SetParent(detail);

    const bool caption = !job.CaptionField.empty() || !job.Caption.empty();
    const TLabelBoxes boxes = LabelBoxes(s, caption);
    auto* symbol = new TSheetBarcode(&report, job, data, boxes);
    symbol->SetParent(detail);
    symbol->GetSize()->SetLeft(boxes.SymbolLeft);
    symbol->GetSize()->SetTop(boxes.SymbolTop);
    symbol->GetSize()->SetWidth(boxes.SymbolWidth);
    symbol->GetSize()->SetHeight(boxes.SymbolHeight);
    symbol->SetColor(job.Color);
    symbol->SetBarColor(job.BarColor);
    symbol->SetClearZone(job.ClearZone);
    symbol->SetDataSet(&data);
    symbol->SetDataField(job.Field);
    rows->Follow(symbol);

    if (caption) {
        auto* line = new TSheetCaption(&report, job, data, boxes.CaptionPoints);
        line->SetParent(detail);
        line->GetSize()->SetLeft(boxes.SymbolLeft);
        line->GetSize()->SetTop(boxes.CaptionTop);
        line->GetSize()->SetWidth(boxes.SymbolWidth);
        line->GetSize()->SetHeight(boxes.CaptionHeight);
        line->SetAlignment(TAlignment::taCenter);
        line->SetColor(job.Color);
        line->GetFont()->SetSize(boxes.CaptionPoints);
        line->GetFont()->SetColor(job.BarColor);
        rows->Follow(line);
    }
    AddLastBand(report, job.BeforeWrite);

    TQRPrinter& printer = report.GetQRPrinter();
    if (job.UsePrinter) {
        job.UsePrinter(printer.GetPrinter());
    } else {
        printer.SetResolution(job.Dpi);
        printer.SetOutputFile(job.Output);
    }
    report.Print();
    return {report.GetPageNumber(), report.GetRecordNumber(),
            job.UsePrinter ? PrintedLine(printer.GetPrinter()) : ""};
}

}  // namespace barcd::cli
