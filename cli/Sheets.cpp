#include "cli/Sheets.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Barqr4/QRBarcode.h"
#include "cli/Numbers.h"
#include "cli/SymbolOptions.h"
#include "cli/Usage.h"
#include "platform/graphics/RecordingDevice.h"
#include "platform/report/Labels.h"
#include "platform/report/QuickRep.h"

namespace barcd::cli {

namespace {

constexpr double A4Width = 210, A4Length = 297;
constexpr double LetterWidth = 8.5 * 25.4, LetterLength = 11 * 25.4;
constexpr int MaxRows = 1000;
constexpr double MaxLength = 10000;  // mm; anything larger is no label
// Sums of lengths may miss the paper's edge by a rounding error; a sheet that fits to
// within this (mm) fits.
constexpr double FitTolerance = 1e-9;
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

std::string Mm(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(by, from);
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// A sheet whose labels are spread evenly between its margins; EUsage when they do not fit.
TSheetLayout Spread(std::string name, TSheetPaper paper, int columns, int rows, double width,
                    double height, double top, double right, double bottom, double left) {
    TSheetLayout s;
    s.Name = std::move(name);
    s.Paper = paper;
    s.Columns = columns;
    s.Rows = rows;
    s.LabelWidth = width;
    s.LabelHeight = height;
    s.TopMargin = top;
    s.RightMargin = right;
    s.BottomMargin = bottom;
    s.LeftMargin = left;
    const std::string on = PaperName(paper) + " paper";
    const double across = columns * width + left + right;
    if (across > s.PaperWidth() + FitTolerance)
        throw EUsage("--sheet: " + std::to_string(columns) + " labels of " + Mm(width) +
                     " mm across with margins of " + Mm(left) + " and " + Mm(right) +
                     " mm need " + Mm(across) + " mm: wider than " + on + " (" +
                     Mm(s.PaperWidth()) + " mm)");
    const double down = rows * height + top + bottom;
    if (down > s.PaperLength() + FitTolerance)
        throw EUsage("--sheet: " + std::to_string(rows) + " labels of " + Mm(height) +
                     " mm down with margins of " + Mm(top) + " and " + Mm(bottom) + " mm need " +
                     Mm(down) + " mm: longer than " + on + " (" + Mm(s.PaperLength()) + " mm)");
    if (columns > 1) s.ColumnGap = std::max(0.0, (s.PaperWidth() - across) / (columns - 1));
    if (rows > 1) s.RowGap = std::max(0.0, (s.PaperLength() - down) / (rows - 1));
    return s;
}

double Length(const std::string& what, const std::string& text, bool positive) {
    const double v = DecimalOption("--sheet (" + what + ")", text, 0, MaxLength);
    if (positive && !(v > 0)) throw EUsage("--sheet (" + what + "): " + text + " is not above 0");
    return v;
}

// "3x8", "70x37": two parts around one x.
std::pair<std::string, std::string> Pair(const std::string& text, const std::string& spec) {
    const std::size_t x = Lower(text).find('x');
    if (x == std::string::npos || Lower(text).find('x', x + 1) != std::string::npos)
        throw EUsage("--sheet: \"" + spec + "\": \"" + text + "\" is not two numbers joined by x");
    return {text.substr(0, x), text.substr(x + 1)};
}

TSheetLayout ParseCustom(const std::string& text, TSheetPaper paper) {
    const std::vector<std::string> parts = Split(text, ':');
    if (parts.size() != 4)
        throw EUsage("--sheet: \"" + text +
                     "\" is not custom:COLSxROWS:WxH:MARGINS (millimetres; MARGINS one number "
                     "or top,right,bottom,left), e.g. custom:3x8:70x37:0.5,0,0.5,0");
    const auto [cols, rows] = Pair(parts[1], text);
    const auto [w, h] = Pair(parts[2], text);
    const int columns = static_cast<int>(IntegerOption("--sheet (columns)", cols, 1, TQRPage::MaxColumns));
    const int rowCount = static_cast<int>(IntegerOption("--sheet (rows)", rows, 1, MaxRows));
    const double width = Length("label width", w, true);
    const double height = Length("label height", h, true);
    const std::vector<std::string> margins = Split(parts[3], ',');
    if (margins.size() != 1 && margins.size() != 4)
        throw EUsage("--sheet: \"" + text + "\": the margins are one number or four (top,right,"
                     "bottom,left), not " + std::to_string(margins.size()));
    const char* names[] = {"top margin", "right margin", "bottom margin", "left margin"};
    double m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = Length(margins.size() == 1 ? "margins" : names[i],
                      margins[margins.size() == 1 ? 0 : i], false);
    return Spread("custom", paper, columns, rowCount, width, height, m[0], m[1], m[2], m[3]);
}

bool IsEanType(TBarCodeType t) {
    return t == TBarCodeType::EAN || t == TBarCodeType::EAN8 || t == TBarCodeType::EAN13;
}

// Types whose element widths are chosen from pairs that fit the box: a wider box can give
// narrower elements, since once the widest pair fits the widths scale from a unit of the
// box's width instead, and that unit covers the quiet zones as well.
bool WidthsFromPairs(TBarCodeType t) {
    return t == TBarCodeType::Code39 || t == TBarCodeType::Interleaved2Of5 ||
           t == TBarCodeType::ITF14;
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
        TQuickRep* report = ParentReport();
        TLabelDrawn label;
        label.Record = report->GetRecordNumber();
        label.Type = Job.TypeOf(label.Record, &label.Problem);
        if (!label.Problem.empty()) return Job.Printed(label);
        TField* field = GetBoundField();
        label.Given = field ? field->GetAsString() : GetText();
        SetBarCodeType(label.Type.Type);
        PlaceFor(label.Type, label.Given, OffsetX);

        // UPC-A is drawn as an EAN-13 with a leading 0. The binding pads shorter numbers to
        // that already; a 12-digit number is given its 0 here, drawn unbound for once.
        std::string upca;
        if (label.Type.Upca && label.Given.size() >= 12) {
            auto ean = UpcaAsEan13(label.Given);
            if (!ean) {
                label.Problem = UpcaLengthProblem(label.Given.size());
                return Job.Printed(label);
            }
            if (*ean != label.Given) upca = *ean;
        }
        TQRPrinter& P = report->GetQRPrinter();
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
        if (upca.empty()) {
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
            SetText(upca);
            TQRBarcode::Print(OffsetX, OffsetY);
        }
        label.Text = GetText();
        label.Report = GetPrintReport();
        Job.Printed(label);
    }

private:
    // The symbol's box across the label, centred: all its width, but an EAN or UPC symbol
    // no wider than 150 % of its nominal size, and a symbol of widths from pairs in the box
    // that draws it widest.
    void PlaceFor(const TTypeChoice& type, const std::string& given, long double offsetX) {
        double width = Boxes.SymbolWidth;
        if (IsEanType(type.Type)) {
            const bool ean8 = type.Type == TBarCodeType::EAN8 ||
                              (type.Type == TBarCodeType::EAN && given.size() <= 8);
            width = std::min(width, (ean8 ? 81 : 113) * MaxEanModule);
        } else if (WidthsFromPairs(type.Type)) {
            std::string text = given;
            if (type.Type == TBarCodeType::ITF14)
                while (text.size() < 12) text = "0" + text;  // as Print pads it
            width = WidestBox(text, offsetX);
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

}  // namespace

double TSheetLayout::PaperWidth() const { return Paper == TSheetPaper::A4 ? A4Width : LetterWidth; }

double TSheetLayout::PaperLength() const {
    return Paper == TSheetPaper::A4 ? A4Length : LetterLength;
}

std::string TSheetLayout::CustomSpec() const {
    return "custom:" + std::to_string(Columns) + "x" + std::to_string(Rows) + ":" +
           Mm(LabelWidth) + "x" + Mm(LabelHeight) + ":" + Mm(TopMargin) + "," +
           Mm(RightMargin) + "," + Mm(BottomMargin) + "," + Mm(LeftMargin);
}

std::string PaperName(TSheetPaper paper) { return paper == TSheetPaper::A4 ? "A4" : "Letter"; }

std::optional<TSheetPaper> ParsePaper(std::string_view text) {
    const std::string name = Lower(text);
    if (name == "a4") return TSheetPaper::A4;
    if (name == "letter") return TSheetPaper::Letter;
    return std::nullopt;
}

const std::vector<TSheetLayout>& SheetPresets() {
    constexpr double in = 25.4;
    // Margins as the sheets have them; the gaps between labels follow.
    //   a4-3x8:      70 x 37 mm, 3 across the whole width, 0.5 mm above and below.
    //   a4-2x7:      99.1 x 38.1 mm, 15.15 mm top and bottom, 4.65 mm sides: 2.5 mm gap.
    //   letter-3x10: 2 5/8 x 1 in, 1/2 in top and bottom, 3/16 in sides: 1/8 in gaps.
    //   letter-2x5:  4 x 2 in, 1/2 in top and bottom, 5/32 in sides: 3/16 in gap.
    static const std::vector<TSheetLayout> presets = {
        Spread("a4-3x8", TSheetPaper::A4, 3, 8, 70, 37, 0.5, 0, 0.5, 0),
        Spread("a4-2x7", TSheetPaper::A4, 2, 7, 99.1, 38.1, 15.15, 4.65, 15.15, 4.65),
        Spread("letter-3x10", TSheetPaper::Letter, 3, 10, 2.625 * in, 1 * in, 0.5 * in,
               0.1875 * in, 0.5 * in, 0.1875 * in),
        Spread("letter-2x5", TSheetPaper::Letter, 2, 5, 4 * in, 2 * in, 0.5 * in, 0.15625 * in,
               0.5 * in, 0.15625 * in),
    };
    return presets;
}

TSheetLayout ParseSheet(const std::string& text, std::optional<TSheetPaper> paper) {
    const std::string name = Lower(text);
    if (name.rfind("custom:", 0) == 0) return ParseCustom(text, paper.value_or(TSheetPaper::A4));
    for (const TSheetLayout& preset : SheetPresets()) {
        if (preset.Name != name) continue;
        if (paper && *paper != preset.Paper)
            throw EUsage("--paper: the sheet " + preset.Name + " is on " +
                         PaperName(preset.Paper) + " paper; --paper is for custom sheets");
        return preset;
    }
    std::string names;
    for (const TSheetLayout& preset : SheetPresets()) names += preset.Name + ", ";
    throw EUsage("--sheet: \"" + text + "\" is not a sheet; one of " + names +
                 "or custom:COLSxROWS:WxH:MARGINS (see barcd sheets)");
}

std::string SheetLine(const TSheetLayout& s) {
    auto column = [](std::string text, std::size_t width) {
        if (text.size() < width) text.resize(width, ' ');
        return text;
    };
    return column(s.Name, 13) + column(PaperName(s.Paper), 8) +
           column(std::to_string(s.Columns) + " x " + std::to_string(s.Rows), 8) +
           column("labels " + Mm(s.LabelWidth) + " x " + Mm(s.LabelHeight) + " mm", 27) +
           "margins " + Mm(s.TopMargin) + ", " + Mm(s.RightMargin) + ", " + Mm(s.BottomMargin) +
           ", " + Mm(s.LeftMargin) + " mm; gaps " + Mm(s.ColumnGap) + " across, " +
           Mm(s.RowGap) + " down";
}

TSheetOutcome PrintSheet(const TSheetJob& job, TDataSet& data) {
    const TSheetLayout& s = job.Sheet;
    TQuickRep report(nullptr);
    report.SetUnits(TQRUnit::MM);
    TQRPage& page = *report.GetPage();
    page.SetPaperSize(s.Paper == TSheetPaper::A4 ? TQRPaperSize::A4 : TQRPaperSize::Letter);
    page.SetOrientation(TPrinterOrientation::poPortrait);
    // The labels' outer edges; past them on the right and at the bottom is margin.
    page.SetLeftMargin(s.LeftMargin);
    page.SetTopMargin(s.TopMargin);
    page.SetRightMargin(std::max(0.0, s.PaperWidth() - s.LabelLeft(s.Columns - 1) - s.LabelWidth));
    page.SetBottomMargin(std::max(0.0, s.PaperLength() - s.LabelTop(s.Rows - 1) - s.LabelHeight));
    page.SetColumns(s.Columns);
    page.SetColumnSpace(s.ColumnGap);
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
        TQRCustomLabel* line = nullptr;
        if (!job.CaptionField.empty()) {
            auto* text = new TQRDBText(&report);
            text->SetDataSet(&data);
            text->SetDataField(job.CaptionField);
            line = text;
        } else {
            auto* text = new TQRLabel(&report);
            text->SetCaption(job.Caption);
            line = text;
        }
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
    printer.SetResolution(job.Dpi);
    printer.SetOutputFile(job.Output);
    report.Print();
    return {report.GetPageNumber(), report.GetRecordNumber()};
}

}  // namespace barcd::cli
