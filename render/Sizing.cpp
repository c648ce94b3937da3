#include "render/Sizing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>

#include "render/SymbolRequest.h"
#include "platform/controls/Screen.h"
#include "platform/core/Rounding.h"
#include "platform/graphics/RecordingDevice.h"

namespace barcd {

namespace {

constexpr double MmPerInch = 25.4;
// Code 39 and Interleaved 2 of 5 bars are at least this high, and 15 % of the symbol's
// width; ITF-14 bars 32 mm, as GS1 asks of a symbol on a carton.
constexpr double MinBarHeightMm = 6.35;
constexpr double BarHeightShare = 0.15;
constexpr double Itf14BarHeightMm = 32;
// EAN and UPC bars are 55 modules high, as the components draw them by resolution; the
// digits below them take 12 modules more.
constexpr int EanBarModules = 55;
constexpr int EanDigitModules = 12;
constexpr int Ean13Modules = 113, Ean8Modules = 81;  // quiet zones included
constexpr int MaxControlPixels = 100000;
// The least narrow element barcd draws when no size is given: at one device pixel readers
// lose bars (zbar reads few Code 128 or UPC-A symbols of one-pixel modules), as at 96 dpi,
// where the types' modules round to one.
constexpr int LeastDefaultPixels = 2;

int Pixels(double mm, int dpi) { return std::max(1, RoundToInt(mm / MmPerInch * dpi)); }
double Millimetres(int pixels, int dpi) { return pixels * MmPerInch / dpi; }
std::string PixelCount(int n) { return std::to_string(n) + (n == 1 ? " pixel" : " pixels"); }

std::string Figure(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

bool WidthModulated(const TTypeChoice& type) {
    const TTypeFamily f = type.Traits().Family;
    return f == TTypeFamily::Code39 || f == TTypeFamily::Interleaved2Of5;
}

// EAN and UPC at Magnification 1: 1.23 inches over 95 modules (EAN-13), 0.87 over 67 (EAN-8).
double EanNominalModule(bool ean8) { return (ean8 ? 0.87 / 67 : 1.23 / 95) * MmPerInch; }

bool DrawsEan8(const TPrintBarcode& bc) {
    const TBarCodeType t = bc.GetBarCodeType();
    return t == TBarCodeType::EAN8 || (t == TBarCodeType::EAN && bc.GetText().size() <= 8);
}

// Draws the control as a file is drawn and measures it: its narrowest bar and the span of
// its bars, device pixels.
class TProbe {
public:
    TProbe(TPrintBarcode& bc, int dpi)
        : Bc(bc), Dpi(dpi), Device(1 << 28, 1 << 28, dpi, dpi), Canvas(&Device) {}

    struct TMeasure {
        int Narrow = 0;  // 0: nothing drawn
        int Span = 0;
    };
    TMeasure At(int width) {
        Bc.SetWidth(width);
        return Measure();
    }
    TMeasure Measure() {
        Device.Clear();
        Canvas.Brush.Color = Bc.GetColor();
        Canvas.Font.Color = Bc.GetBarColor();
        TDrawReport report;
        Bc.DrawBarCode(&Canvas, Dpi, report);
        TMeasure m;
        if (!report.Drawn()) return m;
        int narrow = INT_MAX, from = INT_MAX, to = INT_MIN;
        for (const TRecordedOp& op : Device.Ops()) {
            if (op.Kind != TRecordedOp::TKind::Rect || op.Brush.Color != Bc.GetBarColor()) continue;
            if (op.Rect.Width() <= 0) continue;
            narrow = std::min<int>(narrow, static_cast<int>(op.Rect.Width()));
            from = std::min(from, op.Rect.Left);
            to = std::max(to, op.Rect.Right);
        }
        if (narrow != INT_MAX) m = {narrow, to - from};
        return m;
    }

private:
    TPrintBarcode& Bc;
    const int Dpi;
    TRecordingDevice Device;
    TCanvas Canvas;
};

using TNarrowAt = std::function<int(int)>;

// The least width whose symbol draws at all, up to most; 0 when none does.
int LeastDrawingWidth(const TNarrowAt& narrowAt, int most) {
    int hi = 1;
    while (narrowAt(hi) == 0) {
        if (hi >= most) return 0;
        hi = std::min(hi * 2, most);
    }
    int lo = hi / 2;  // does not draw, or 0
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (narrowAt(mid) > 0 ? hi : lo) = mid;
    }
    return hi;
}

// The least width in (lo, hi] whose narrow element differs from lo's.
int FirstChange(const TNarrowAt& narrowAt, int lo, int hi, int before) {
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        (narrowAt(mid) != before ? hi : lo) = mid;
    }
    return hi;
}

// The control's pixels for device pixels at dpi: its own when the area is not converted.
int ControlPixels(const TPrintBarcode& bc, int devicePixels, int dpi) {
    if (!bc.GetAutoSizing() || !Traits(bc.GetBarCodeType()).AreaConverts) return devicePixels;
    const int screen = Screen.GetPixelsPerInch();
    return static_cast<int>(std::ceil(static_cast<double>(devicePixels) * screen / dpi - 1e-9));
}

// Widths found for a text's length, per thread: a batch's records mostly share theirs.
using TWidthKey = std::tuple<int, std::size_t, bool, bool, int, int, long>;
int CachedWidthForNarrow(TPrintBarcode& bc, TProbe& probe, double target, int dpi) {
    const auto narrowAt = [&probe](int width) { return probe.At(width).Narrow; };
    static thread_local std::map<TWidthKey, int> widths;
    const TWidthKey key{static_cast<int>(bc.GetBarCodeType()), bc.GetText().size(),
                        bc.GetClearZone(), bc.GetAutoSizing(), dpi, Screen.GetPixelsPerInch(),
                        std::lround(target * 1000)};
    if (auto it = widths.find(key); it != widths.end()) return it->second;
    const int step = std::max(1, ControlPixels(bc, 8, dpi) - (bc.GetAutoSizing() ? 1 : 0));
    return widths[key] = WidthForNarrow(narrowAt, target, step, MaxControlPixels);
}

double BarHeightMm(const TTypeChoice& type, const TSymbolRequest& o, double symbolMm) {
    if (o.BarHeightMm) return *o.BarHeightMm;
    if (type.Type() == TBarCodeType::ITF14) return Itf14BarHeightMm;
    return std::max(MinBarHeightMm, BarHeightShare * symbolMm);
}

void SizeWidthModulated(TPrintBarcode& bc, const TTypeChoice& type, const TSymbolRequest& o,
                        int dpi, TProbe& probe) {
    const double module = o.ModuleMm.value_or(DefaultModuleAt(type, dpi));
    if (!o.WidthGiven()) {
        const int width = CachedWidthForNarrow(bc, probe, module / MmPerInch * dpi, dpi);
        if (width > 0) bc.SetWidth(width);
    }
    if (o.HeightGiven()) return;
    const double symbolMm = Millimetres(probe.Measure().Span, dpi);
    bc.SetHeight(ControlPixels(bc, Pixels(BarHeightMm(type, o, symbolMm), dpi), dpi));
}

void SizeEan(TPrintBarcode& bc, const TSymbolRequest& o, int dpi) {
    const bool ean8 = DrawsEan8(bc);
    const double module = std::max(EanNominalModule(ean8), LeastDefaultPixels * MmPerInch / dpi);
    if (bc.GetAutoSizing()) {
        // Magnification 1 is the nominal module, the default where it is 2 pixels or more.
        if (o.ModuleMm) bc.SetMagnification(*o.ModuleMm / EanNominalModule(ean8));
        else if (!o.Magnification && !o.WidthGiven() && !o.HeightGiven())
            bc.SetMagnification(module / EanNominalModule(ean8));
        return;
    }
    // Fitted into the width: the width of its modules, bars and digits below them.
    const int m = Pixels(o.ModuleMm.value_or(module), dpi);
    if (!o.WidthGiven()) bc.SetWidth(m * (ean8 ? Ean8Modules : Ean13Modules));
    if (!o.HeightGiven()) {
        const int bars = o.BarHeightMm ? Pixels(*o.BarHeightMm, dpi) : EanBarModules * m;
        bc.SetHeight(bars + EanDigitModules * m);
    }
}

std::string MinimumWarning(const TTypeChoice& type, int narrow, int dpi) {
    const TBarCodeTraits& row = type.Traits();
    const double got = Millimetres(narrow, dpi);
    if (narrow == 0 || row.MinModuleMm == 0 || got >= row.MinModuleMm - 1e-9) return {};
    std::string line = "the module is " + Figure(got) + " mm (" + PixelCount(narrow) + " at " +
                       std::to_string(dpi) + " dpi), below the " + Figure(row.MinModuleMm) +
                       " mm GS1 sets for " + std::string(row.Title);
    if (!row.MinModuleUse.empty()) line.append(" ").append(row.MinModuleUse);
    return line;
}

// The largest EAN and UPC module on a label, 150 % of nominal: it reads well and keeps the
// digits well inside a wide label.
constexpr double MaxEanModuleOnLabel = 0.495;
// Types without a standard height on a label: at most 30 % of their width, or 15 mm.
constexpr double LabelHeightShare = 0.3;
constexpr double LabelBarHeightMm = 15;

int LabelHeight(const TTypeChoice& type, int width, int height, int dpi) {
    const int share = static_cast<int>(LabelHeightShare * width);
    if (type.Type() == TBarCodeType::ITF14) {
        const int standard = Pixels(Itf14BarHeightMm, dpi);
        return standard <= height ? standard : std::min(height, share);
    }
    return std::min(height, std::max(share, Pixels(LabelBarHeightMm, dpi)));
}

// Code 128 and EAN-128 on the report component take the largest whole module that fits the
// box and put what is left into quiet zones: a box of the symbol's modules at the module
// wanted, with what it can take of ten modules each side.
int Code128Width(int module, int width, const std::function<TSymbolMeasure(int)>& drawAt) {
    const TSymbolMeasure full = drawAt(width);
    if (full.Narrow == 0) return width;
    const int modules = full.Span / full.Narrow;
    module = std::min(module, width / std::max(modules, 1));
    if (module < 1) return width;
    return std::min(width, modules * module + std::min(20 * module, modules - 1));
}

}  // namespace

TLabelSymbol SizeOnLabel(const TTypeChoice& type, bool ean8, int dpi, int width, int height,
                         const std::function<TSymbolMeasure(int)>& drawAt) {
    TLabelSymbol s{width, height, {}};
    const TBarCodeTraits& row = type.Traits();
    const double least = row.MinModuleMm / MmPerInch * dpi;  // 0 where none is set
    const double module = std::max(DefaultModuleAt(type, dpi), row.MinModuleMm) / MmPerInch * dpi;
    switch (row.Family) {
        case TTypeFamily::PostNet:
        case TTypeFamily::Fim: return s;
        case TTypeFamily::Ean: {
            const int modules = ean8 ? Ean8Modules : Ean13Modules;
            const int rows = EanBarModules + EanDigitModules;
            const int m = std::min({static_cast<int>(MaxEanModuleOnLabel / MmPerInch * dpi),
                                    width / modules, height / rows});
            if (m < 1) return s;
            s.Width = modules * m;
            s.Height = rows * m;
            break;
        }
        case TTypeFamily::Code128:
            s.Width = Code128Width(static_cast<int>(std::ceil(std::max(module, least) - 1e-9)),
                                   width, drawAt);
            s.Height = LabelHeight(type, drawAt(s.Width).Span, height, dpi);
            break;
        case TTypeFamily::Code39:
        case TTypeFamily::Interleaved2Of5: {
            const auto narrowAt = [&drawAt](int w) { return drawAt(w).Narrow; };
            const int step = std::max(1, dpi / 75);
            if (const int w = WidthForNarrow(narrowAt, module, step, width, least); w > 0)
                s.Width = w;
            s.Height = LabelHeight(type, drawAt(s.Width).Span, height, dpi);
            break;
        }
    }
    s.Warning = MinimumWarning(type, drawAt(s.Width).Narrow, dpi);
    if (!s.Warning.empty()) s.Warning += ": the label is too small for more";
    return s;
}

int WidthForNarrow(const std::function<int(int)>& narrowAt, double target, int step, int most,
                   double atLeast) {
    const int least = LeastDrawingWidth(narrowAt, most);
    if (least == 0) return 0;
    // The narrow width changes at most once in an eighth of the least width (its changes are
    // a dozen module widths of the whole text apart), so a long text takes steps that long
    // and is sized in time linear in its length, not quadratic.
    step = std::max(step, least / 8);
    std::vector<std::pair<int, int>> firsts;  // (width, narrow) where a narrow width begins
    int width = least, narrow = narrowAt(least);
    firsts.push_back({width, narrow});
    bool dropped = false;
    while (width < most && !(dropped && narrow > std::max(target, atLeast) + 3)) {
        const int next = std::min(width + step, most);
        const int value = narrowAt(next);
        if (value != narrow) {
            const int at = FirstChange(narrowAt, width, next, narrow);
            const int there = narrowAt(at);
            dropped = dropped || there < narrow;
            firsts.push_back({at, there});
        }
        width = next;
        narrow = value;
    }
    // Those at least atLeast come first; then the nearest the target, the wider at a tie.
    const auto best = std::min_element(firsts.begin(), firsts.end(), [&](auto a, auto b) {
        const bool fa = a.second >= atLeast, fb = b.second >= atLeast;
        if (fa != fb) return fa;
        if (!fa) return a.second > b.second;
        const double da = std::abs(a.second - target), db = std::abs(b.second - target);
        return da < db || (da == db && a.second > b.second);
    });
    return best->first;
}

double DefaultModuleMm(const TTypeChoice& type) {
    switch (type.Traits().Family) {
        case TTypeFamily::Code39:
        case TTypeFamily::Interleaved2Of5:
        case TTypeFamily::Code128:
            // The logistic types at their standard's minimum, the others at 13 mils.
            return type.Traits().MinModuleMm > 0 ? type.Traits().MinModuleMm : 0.33;
        case TTypeFamily::Ean: return EanNominalModule(type.Type() == TBarCodeType::EAN8);
        case TTypeFamily::PostNet:
        case TTypeFamily::Fim: return 0;
    }
    return 0;
}

double DefaultModuleAt(const TTypeChoice& type, int dpi) {
    const double module = DefaultModuleMm(type);
    return module == 0 ? 0 : std::max(module, LeastDefaultPixels * MmPerInch / dpi);
}

std::string DefaultModuleText(const TTypeChoice& type) {
    const double module = DefaultModuleMm(type);
    if (module == 0) return "fixed by the resolution";
    if (type.Traits().Family == TTypeFamily::Ean) return "100 % (" + Figure(module) + " mm)";
    return Figure(module) + " mm";
}

TSizing SizeToModule(TPrintBarcode& bc, const TTypeChoice& type, const TSymbolRequest& o,
                     int dpi) {
    TSizing s;
    const double module = DefaultModuleAt(type, dpi);
    if (module == 0) return s;  // POSTNET and FIM: fixed by the resolution
    TProbe probe(bc, dpi);
    if (WidthModulated(type)) {
        SizeWidthModulated(bc, type, o, dpi, probe);
    } else if (type.Traits().Family == TTypeFamily::Ean) {
        SizeEan(bc, o, dpi);
    } else if (o.ModuleMm || (!o.Magnification && !o.WidthGiven() && !o.HeightGiven())) {
        bc.SetMagnification(o.ModuleMm.value_or(module));  // millimetres per module
    }
    s.NarrowPixels = probe.Measure().Narrow;
    if (s.NarrowPixels == 0) return s;
    s.Note = "module " + PixelCount(s.NarrowPixels) + " (" +
             Figure(Millimetres(s.NarrowPixels, dpi)) + " mm) at " + std::to_string(dpi) +
             " dpi" + (o.ModuleMm ? ", for --module " + Figure(*o.ModuleMm) : "");
    if (std::string w = MinimumWarning(type, s.NarrowPixels, dpi); !w.empty())
        s.Warnings.push_back(std::move(w));
    return s;
}

}  // namespace barcd
