#include "cli/SheetReport.h"

#include <algorithm>
#include <climits>

#include "Barqr4/QRBarcode.h"
#include "cli/DataOptions.h"
#include "cli/PrinterOptions.h"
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
constexpr double PadX = 3, PadY = 2;
constexpr double MinCaptionLine = 3.3, MaxCaptionLine = 5, CaptionGap = 0.5;
// EAN and UPC symbols are fitted to the width they are given; they are kept within 150 %
// of their nominal size (a module of 0.33 mm), which reads well and keeps their digits
// well inside a wide label.
constexpr double MaxEanModule = 0.495;

// Types whose element widths are chosen from pairs that fit the box: a wider box can give
// narrower elements, since once the widest pair fits the widths scale from a unit of the
// box's width instead, and that unit covers the quiet zones as well.
bool WidthsFromPairs(TBarCodeType t) {
    const TTypeFamily family = Traits(t).Family;
    return family == TTypeFamily::Code39 || family == TTypeFamily::Interleaved2Of5;
}

// Boxes tried for those, from the label's whole width down to 40 % of it.
constexpr int FitSteps = 20;
constexpr double FitStep = 0.03;

// Where the label's parts go within it, in millimetres from its top left.
struct TLabelBoxes {
    double SymbolLeft = 0, SymbolTop = 0, SymbolWidth = 0, SymbolHeight = 0;
    double CaptionTop = 0, CaptionHeight = 0;
    int CaptionPoints = 0;
};

TLabelBoxes LabelBoxes(const TSheetLayout& s, bool caption) {
    TLabelBoxes b;
    const double padX = std::min(PadX, s.LabelWidth / 10);
    const double padY = std::min(PadY, s.LabelHeight / 10);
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
            PlaceFor(label.Type, label.Given, OffsetX);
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

    // The symbol's box across the label, centred: all its width, but an EAN or UPC symbol
    // no wider than 150 % of its nominal size, and a symbol of widths from pairs in the box
    // that draws it widest.
    void PlaceFor(const TTypeChoice& type, const std::string& given, long double offsetX) {
        double width = Boxes.SymbolWidth;
        const TBarCodeType t = type.Type();
        if (IsEanType(t)) {
            const bool ean8 =
                t == TBarCodeType::EAN8 || (t == TBarCodeType::EAN && given.size() <= 8);
            width = std::min(width, (ean8 ? 81 : 113) * MaxEanModule);
        } else if (WidthsFromPairs(t)) {
            width = WidestBox(PaddedText(Traits(t), KeptText(given)), offsetX);  // as Print pads it
        }
        SetBox(width);
    }

    void SetBox(double width) {
        GetSize()->SetWidth(width);
        GetSize()->SetLeft(Boxes.SymbolLeft + (Boxes.SymbolWidth - width) / 2);
    }

    // Draws the text onto a recording in boxes from the label's width down, each as many
    // printer pixels wide as it will print, and gives the box whose bars span the most.
    double WidestBox(const std::string& text, long double offsetX) {
        TQRPrinter& P = ParentReport()->GetQRPrinter();
        TRecordingDevice device(1 << 20, 1 << 20, P.GetResolutionX(), P.GetResolutionY());
        TCanvas canvas(&device);
        const std::string kept = GetText();
        SetText(text);
        double best = Boxes.SymbolWidth;
        long widest = -1;
        for (int i = 0; i <= FitSteps; ++i) {
            const double width = Boxes.SymbolWidth * (1 - i * FitStep);
            SetBox(width);
            const long double left = GetSize()->GetLeft() + offsetX;
            device.Clear();
            TDrawReport report;
            {
                TPrinterBounds held(*this);  // Size stays; SetBox puts the bounds back
                SetBounds(0, 0, P.XPos(left + width) - P.XPos(left),
                          P.YPos(GetSize()->GetHeight()) - P.YPos(0));
                DrawBarCode(&canvas, P.GetResolutionX(), report);
            }
            long from = LONG_MAX, to = LONG_MIN;
            for (const TRecordedOp& op : device.Ops())
                if (op.Kind == TRecordedOp::TKind::Rect && op.Brush.Color == GetBarColor()) {
                    from = std::min<long>(from, op.Rect.Left);
                    to = std::max<long>(to, op.Rect.Right);
                }
            if (report.Drawn() && to > from && to - from > widest) {
                widest = to - from;
                best = width;
            }
        }
        SetText(kept);
        return best;
    }

    const TSheetJob& Job;
    TDataSet& Data;
    TLabelBoxes Boxes;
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
    if (s.Paper == TSheetPaper::Label4x6) {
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
TQRCustomLabel* MakeCaption(TQuickRep& report, const TSheetJob& job, TDataSet& data) {
    if (!job.CaptionField.empty()) {
        auto* text = new TQRDBText(&report);
        text->SetDataSet(&data);
        text->SetDataField(job.CaptionField);
        return text;
    }
    auto* text = new TQRLabel(&report);
    text->SetCaption(job.Caption);
    return text;
}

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
        TQRCustomLabel* line = MakeCaption(report, job, data);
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
