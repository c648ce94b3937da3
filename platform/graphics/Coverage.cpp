/*
 * Remembers recently painted areas and tells whether a new fill would change anything. Remember
 * appends a drawing and enters its number in every grid cell it reaches; PaintsNothing walks those
 * cells from newest to oldest, cutting matching fills out of the asked area until nothing is left
 * or something else shows. The walk uses scratch vectors kept in the object, so two threads must
 * not query one object at once. JoinFill stands apart and merges adjoining fills.
 */
#include "platform/graphics/Coverage.h"

#include <algorithm>

namespace barcd {

namespace {

// Right and bottom edges are exclusive, so areas that merely touch, such as columns 0 to 10 and 10
// to 20, do not overlap.
bool Overlap(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The parts of r outside cut, added to out (at most four rectangles).
void Subtract(const TRect& r, const TRect& cut, std::vector<TRect>& out) {
    if (!Overlap(r, cut)) {
        out.push_back(r);
        return;
    }
    // The strips above and below take the full width and the side pieces only the rows between, so
    // the parts never overlap. Cutting 4 to 6 from the middle of a 10 x 10 square leaves 40 + 40 +
    // 8 + 8 = 96 pixels.
    if (r.Top < cut.Top) out.push_back({r.Left, r.Top, r.Right, cut.Top});
    if (cut.Bottom < r.Bottom) out.push_back({r.Left, cut.Bottom, r.Right, r.Bottom});
    const int top = std::max(r.Top, cut.Top);
    const int bottom = std::min(r.Bottom, cut.Bottom);
    if (r.Left < cut.Left) out.push_back({r.Left, top, cut.Left, bottom});
    if (cut.Right < r.Right) out.push_back({cut.Right, top, r.Right, bottom});
}

int CellOf(int v, int origin, int count, int shift) {
    // The difference is taken in 64 bits so that distant coordinates cannot overflow. With shift 6
    // and origin 0, column 130 falls in cell 2, and column -5 gives -1, clamped to 0.
    const std::int64_t cell = (std::int64_t{v} - origin) >> shift;
    return static_cast<int>(std::clamp<std::int64_t>(cell, 0, count - 1));
}

}  // namespace

TCoverage::TCoverage(const TRect& extent) : Extent(extent) {
    const std::int64_t width = std::int64_t{1} << ColumnShift;
    const std::int64_t height = std::int64_t{1} << RowShift;
    // Rounded up, so a width of 1000 gets 16 columns. Past 4096 columns the rest of the page
    // shares the last one.
    Columns = static_cast<int>(std::clamp<std::int64_t>((extent.Width() + width - 1) / width, 1, 4096));
    Rows = static_cast<int>(std::clamp<std::int64_t>((extent.Height() + height - 1) / height, 1, 4096));
    Cells.resize(static_cast<std::size_t>(Columns) * static_cast<std::size_t>(Rows));
}

void TCoverage::CellRange(const TRect& r, int& x0, int& y0, int& x1, int& y1) const {
    x0 = CellOf(r.Left, Extent.Left, Columns, ColumnShift);
    // Right is exclusive: an area over columns 0 to 64 stays in the first cell. The area must not
    // be empty.
    x1 = CellOf(r.Right - 1, Extent.Left, Columns, ColumnShift);
    y0 = CellOf(r.Top, Extent.Top, Rows, RowShift);
    y1 = CellOf(r.Bottom - 1, Extent.Top, Rows, RowShift);
}

void TCoverage::Index(std::uint32_t drawing) {
    int x0, y0, x1, y1;
    CellRange(Painted[drawing].Area, x0, y0, x1, y1);
    // Drawings are indexed in rising number, which keeps each cell's list sorted as the backward
    // walk requires.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(Columns) +
                  static_cast<std::size_t>(x)]
                .push_back(drawing);
}

bool TCoverage::PaintsNothing(const TRect& r, TColor color) const {
    if (r.IsEmpty()) return false;
    // The drawings near r, newest first: each cell r reaches is walked back from its end,
    // the newest of the cells' next drawings taken each time.
    int x0, y0, x1, y1;
    CellRange(r, x0, y0, x1, y1);
    Walks.clear();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const auto& cell = Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(Columns) +
                                     static_cast<std::size_t>(x)];
            if (!cell.empty()) Walks.push_back({&cell, cell.size()});
        }
    auto next = [&]() -> std::int64_t {
        std::int64_t newest = -1;
        for (TWalk& w : Walks) {
            // Each cell's next drawing that meets r at all.
            while (w.At > 0 && !Overlap(Painted[(*w.Cell)[w.At - 1]].Area, r)) --w.At;
            if (w.At > 0) newest = std::max<std::int64_t>(newest, (*w.Cell)[w.At - 1]);
        }
        if (newest < 0) return -1;
        // A drawing that spans several cells is next in each of them at this point, so all step
        // back together and it is returned only once.
        for (TWalk& w : Walks)
            if (w.At > 0 && (*w.Cell)[w.At - 1] == newest) --w.At;
        return newest;
    };
    // The parts of r not yet known to hold the colour: a fill of the colour takes its area
    // away; anything else there, text or another colour, means the fill would paint
    // something.
    Rest.assign(1, r);
    for (std::int64_t d = next(); d >= 0; d = next()) {
        const TPainted& o = Painted[static_cast<std::size_t>(d)];
        // Whatever lies only under parts already cut away is hidden by a newer fill of the colour,
        // so its own colour does not matter.
        if (std::none_of(Rest.begin(), Rest.end(),
                         [&](const TRect& p) { return Overlap(p, o.Area); }))
            continue;
        // Text ends the search even in the same colour, since it inks only some of its area.
        if (o.Text || o.Color != color) return false;
        Next.clear();
        for (const TRect& p : Rest) Subtract(p, o.Area, Next);
        Rest.swap(Next);
        if (Rest.empty()) return true;
        // Giving up costs one needless fill, whereas a wrong true would lose a visible one.
        if (Rest.size() > 16) return false;  // a patchwork: not worth following
    }
    // Some part of r was never seen painted, so what it holds is unknown.
    return false;
}

void TCoverage::Remember(const TRect& r, TColor color, bool text) {
    if (r.IsEmpty()) return;
    if (Painted.size() == MaxPainted) {
        // Dropping the older 2048 shifts the number of every drawing kept, so the cells are
        // emptied and indexed afresh.
        Painted.erase(Painted.begin(), Painted.begin() + MaxPainted / 2);
        for (auto& cell : Cells) cell.clear();
        for (std::uint32_t d = 0; d < Painted.size(); ++d) Index(d);
    }
    Painted.push_back({r, color, text});
    Index(static_cast<std::uint32_t>(Painted.size() - 1));
}

void TCoverage::Clear() {
    Painted.clear();
    for (auto& cell : Cells) cell.clear();
}

bool JoinFill(TRect& held, TColor heldColor, const TRect& r, TColor color) {
    if (color != heldColor) return false;
    // Only growth to the right or downwards is recognised, and the edges must meet exactly.
    // Columns 0 to 3 joined by 3 to 5 in the same rows become 0 to 5; a fill starting at 4 would
    // leave a gap and is turned down.
    if (r.Top == held.Top && r.Bottom == held.Bottom && r.Left == held.Right) {
        held.Right = r.Right;
        return true;
    }
    if (r.Left == held.Left && r.Right == held.Right && r.Top == held.Bottom) {
        held.Bottom = r.Bottom;
        return true;
    }
    return false;
}

}  // namespace barcd
