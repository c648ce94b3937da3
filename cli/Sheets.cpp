/*
 * Reads the description of a label sheet into a TSheetLayout and writes layouts back as text.
 * Presets and custom sheets both go through Spread, which checks labels and margins against the
 * paper and derives the gaps from the room left over, so a gap is computed and not read.
 * ParseSheet looks for the custom: prefix first, then for a preset's name, and throws EUsage when
 * neither matches. LabelOfSize goes round Spread, because there the page is the label itself and
 * has no gaps.
 */
#include "cli/Sheets.h"

#include <algorithm>
#include <cstdio>

#include "cli/Numbers.h"
#include "cli/Usage.h"
#include "platform/report/QuickRep.h"

namespace barcd::cli {

namespace {

// Sizes are in millimetres. Key has to be lower case, because ParsePaper compares it with lowered
// text; Name is the form shown in messages and listings.
struct TPaperSize {
    TSheetPaper Paper;
    const char* Name;
    const char* Key;  // as --paper takes it
    double Width, Length;
};
// OneLabel has no row, since its size comes from the layout. Inch sizes are converted here: Letter
// is 8.5 * 25.4 = 215.9 by 11 * 25.4 = 279.4 mm.
constexpr TPaperSize Papers[] = {
    {TSheetPaper::A4, "A4", "a4", 210, 297},
    {TSheetPaper::Letter, "Letter", "letter", 8.5 * 25.4, 11 * 25.4},
    {TSheetPaper::Label4x6, "4x6in", "4x6", 4 * 25.4, 6 * 25.4},
};
// A paper without a row gets the first one, A4, so callers here deal with OneLabel before they
// ask.
const TPaperSize& SizeOf(TSheetPaper paper) {
    for (const TPaperSize& p : Papers)
        if (p.Paper == paper) return p;
    return Papers[0];
}
constexpr int MaxRows = 1000;
constexpr double MaxLength = 10000;  // mm; anything larger is no label
// Sums of lengths may miss the paper's edge by a rounding error; a sheet that fits to
// within this (mm) fits.
constexpr double FitTolerance = 1e-9;
// Writes a length with at most five decimals and no trailing zeros: 70 is printed as "70.00000"
// and cut to "70", while 5/32 inch, 3.96875 mm, keeps all five. The zeros of 210 survive because
// the stripping stops at the point. A tiny negative value would end as "-0" and is given as "0".
std::string Mm(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.5f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Changes ASCII letters only, byte for byte, so a position found in the lowered text is also right
// in the original; Pair and LabelOfSize rely on that.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Empty parts are kept, so "1,,2" gives three parts and an empty text gives one. Callers can
// therefore check the number of parts before they index them.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(by, from);
        // When no separator is left, at is npos and the count is huge; substr then stops at the
        // end of the text.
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
    // The width needed with the labels touching, before any gap.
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
    // The room left is shared between the gaps: two 99.1 mm labels and two 4.65 mm margins take
    // 207.5 of 210 mm, which leaves one gap of 2.5 mm. The max turns the tiny negative remainder
    // that FitTolerance lets through into 0. A single column has no gap and must not reach the
    // division by zero.
    if (columns > 1) s.ColumnGap = std::max(0.0, (s.PaperWidth() - across) / (columns - 1));
    if (rows > 1) s.RowGap = std::max(0.0, (s.PaperLength() - down) / (rows - 1));
    return s;
}

// A zero is allowed for margins but not for label sides, which pass positive. The what text names
// the figure in the error.
double Length(const std::string& what, const std::string& text, bool positive) {
    const double v = DecimalOption("--sheet (" + what + ")", text, 0, MaxLength);
    if (positive && !(v > 0)) throw EUsage("--sheet (" + what + "): " + text + " is not above 0");
    return v;
}

// "3x8", "70x37": two parts around one x.
std::pair<std::string, std::string> Pair(const std::string& text, const std::string& spec) {
    // Searching the lowered text accepts X as well. Exactly one x is required; whether each half
    // is a number is left to the option parsers that receive it.
    const std::size_t x = Lower(text).find('x');
    if (x == std::string::npos || Lower(text).find('x', x + 1) != std::string::npos)
        throw EUsage("--sheet: \"" + spec + "\": \"" + text + "\" is not two numbers joined by x");
    return {text.substr(0, x), text.substr(x + 1)};
}

// ParseSheet has already matched the custom: prefix, so the first of the four parts is that word
// and is not looked at again.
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
    // A single margin is read four times from index 0; four margins are read each under its own
    // name. The order top, right, bottom, left must match both names and the parameters of Spread.
    for (int i = 0; i < 4; ++i)
        m[i] = Length(margins.size() == 1 ? "margins" : names[i],
                      margins[margins.size() == 1 ? 0 : i], false);
    return Spread("custom", paper, columns, rowCount, width, height, m[0], m[1], m[2], m[3]);
}

}  // namespace

double TSheetLayout::PaperWidth() const {
    return Paper == TSheetPaper::OneLabel ? LabelWidth : SizeOf(Paper).Width;
}

double TSheetLayout::PaperLength() const {
    return Paper == TSheetPaper::OneLabel ? LabelHeight : SizeOf(Paper).Length;
}

// Columns, rows, margins and gaps keep their defaults, so "100x50" becomes one label filling a
// page of 100 by 50 mm. The text is cut at the first x, and a further x stays in the height for
// DecimalOption to judge.
TSheetLayout LabelOfSize(const std::string& text) {
    const std::size_t x = Lower(text).find('x');
    auto length = [&](const std::string& part) {
        const double v = DecimalOption("--label-size", part, 0, MaxLength);
        if (!(v > 0)) throw EUsage("--label-size: " + text + " is not a size above 0 each way");
        return v;
    };
    if (x == std::string::npos)
        throw EUsage("--label-size: \"" + text + "\" is not WxH in millimetres, e.g. 100x50");
    TSheetLayout s;
    s.Name = "label " + text;
    s.Paper = TSheetPaper::OneLabel;
    s.LabelWidth = length(text.substr(0, x));
    s.LabelHeight = length(text.substr(x + 1));
    return s;
}

// The gaps are left out because Spread derives them again from these figures: a4-3x8 gives
// custom:3x8:70x37:0.5,0,0.5,0. The paper is not part of the text either, so a sheet on Letter
// also needs --paper letter.
std::string TSheetLayout::CustomSpec() const {
    return "custom:" + std::to_string(Columns) + "x" + std::to_string(Rows) + ":" +
           Mm(LabelWidth) + "x" + Mm(LabelHeight) + ":" + Mm(TopMargin) + "," +
           Mm(RightMargin) + "," + Mm(BottomMargin) + "," + Mm(LeftMargin);
}

std::string PaperName(TSheetPaper paper) {
    return paper == TSheetPaper::OneLabel ? "label" : SizeOf(paper).Name;
}

// Matches the Key and not the shown Name, so "4x6" is taken and "4x6in" is not.
std::optional<TSheetPaper> ParsePaper(std::string_view text) {
    const std::string name = Lower(text);
    for (const TPaperSize& p : Papers)
        if (name == p.Key) return p.Paper;
    return std::nullopt;
}

// The list is built on the first call, and a preset that does not fit its paper would throw EUsage
// there. Names have to be lower case for ParseSheet to find them.
const std::vector<TSheetLayout>& SheetPresets() {
    constexpr double in = 25.4;
    // Margins as the sheets have them; the gaps between labels follow.
    //   a4-3x8:      70 x 37 mm, 3 across the whole width, 0.5 mm above and below.
    //   a4-2x7:      99.1 x 38.1 mm, 15.15 mm top and bottom, 4.65 mm sides: 2.5 mm gap.
    //   letter-3x10: 2 5/8 x 1 in, 1/2 in top and bottom, 3/16 in sides: 1/8 in gaps.
    //   letter-2x5:  4 x 2 in, 1/2 in top and bottom, 5/32 in sides: 3/16 in gap.
    //   parcel-4x6:  one 4 x 6 in label a page, as a parcel label printer takes them.
    static const std::vector<TSheetLayout> presets = {
        Spread("a4-3x8", TSheetPaper::A4, 3, 8, 70, 37, 0.5, 0, 0.5, 0),
        Spread("a4-2x7", TSheetPaper::A4, 2, 7, 99.1, 38.1, 15.15, 4.65, 15.15, 4.65),
        Spread("letter-3x10", TSheetPaper::Letter, 3, 10, 2.625 * in, 1 * in, 0.5 * in,
               0.1875 * in, 0.5 * in, 0.1875 * in),
        Spread("letter-2x5", TSheetPaper::Letter, 2, 5, 4 * in, 2 * in, 0.5 * in, 0.15625 * in,
               0.5 * in, 0.15625 * in),
        Spread("parcel-4x6", TSheetPaper::Label4x6, 1, 1, 4 * in, 6 * in, 0, 0, 0, 0),
    };
    return presets;
}

TSheetLayout ParseSheet(const std::string& text, std::optional<TSheetPaper> paper) {
    const std::string name = Lower(text);
    if (name.rfind("custom:", 0) == 0) return ParseCustom(text, paper.value_or(TSheetPaper::A4));
    for (const TSheetLayout& preset : SheetPresets()) {
        if (preset.Name != name) continue;
        // Naming the preset's own paper is accepted; only a different one is refused.
        if (paper && *paper != preset.Paper)
            throw EUsage("--paper: the sheet " + preset.Name + " is on " +
                         PaperName(preset.Paper) + " paper; --paper is for custom sheets");
        return preset;
    }
    // Each name is followed by a comma and a space, so that the "or custom:" of the message can
    // follow directly.
    std::string names;
    for (const TSheetLayout& preset : SheetPresets()) names += preset.Name + ", ";
    throw EUsage("--sheet: \"" + text + "\" is not a sheet; one of " + names +
                 "or custom:COLSxROWS:WxH:MARGINS (see barcd sheets)");
}

std::string SheetLine(const TSheetLayout& s) {
    // Pads short text but does not cut long text, so an overlong entry shifts the rest of its line
    // and stays readable.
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

}  // namespace barcd::cli
