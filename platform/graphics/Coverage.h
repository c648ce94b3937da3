#pragma once
// What a page holds where it was drawn on lately, for the vector devices: a fill of a colour
// wholly inside areas of that colour that nothing else has been drawn on since paints
// nothing (a symbol's spaces on its own background), and can be left out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Api.h"
#include "platform/graphics/Types.h"

namespace barcd {

class BARCD_API TCoverage {
public:
    // extent: the page, in device pixels; drawing may reach outside it.
    explicit TCoverage(const TRect& extent);

    // Whether a fill of r in color would change nothing that the recent drawings left.
    bool PaintsNothing(const TRect& r, TColor color) const;
    // r was painted in color, or (text) inked, so what lies under it is not one colour.
    void Remember(const TRect& r, TColor color, bool text);
    void Clear();

private:
    struct TPainted {
        TRect Area;
        TColor Color;
        bool Text;
    };
    // The look back is bounded, a few labels' worth: when full, the older half is
    // forgotten. Drawings are numbered from the first one kept.
    static constexpr std::size_t MaxPainted = 4096;
    std::vector<TPainted> Painted;
    // An index by area: for each cell of a grid over the page, the drawings that reach into
    // it, oldest first, so a look back only meets what lies near the fill.
    // Cells are narrow and tall, as the bars of a linear symbol are: 64 x 1024 device pixels.
    static constexpr int ColumnShift = 6;
    static constexpr int RowShift = 10;
    TRect Extent;
    int Columns = 1;
    int Rows = 1;
    std::vector<std::vector<std::uint32_t>> Cells;
    // Scratch of PaintsNothing: where it is in each cell, the parts of the fill still open.
    struct TWalk {
        const std::vector<std::uint32_t>* Cell;
        std::size_t At;
    };
    mutable std::vector<TWalk> Walks;
    mutable std::vector<TRect> Rest;
    mutable std::vector<TRect> Next;
    BARCD_LOCAL void Index(std::uint32_t drawing);
    // The cells r reaches, clamped to the grid: drawing outside the page shares the edge cells.
    BARCD_LOCAL void CellRange(const TRect& r, int& x0, int& y0, int& x1, int& y1) const;
};

// Grows held, a fill of colour held back, by r when r continues it in the same colour: the
// next module of a bar or a space, or the next rows of the same columns. False when it does
// not, and held is as it was.
BARCD_API bool JoinFill(TRect& held, TColor heldColor, const TRect& r, TColor color);

}  // namespace barcd
