#pragma once
// The drawing state of one DrawBarCode call, handed to every symbology routine.
#include <cstdint>
#include <string>
#include <vector>

#include "symbology/BarcodeOwner.h"

namespace barcd {

// What a host may ask to learn about one drawing; components never look at it.
struct TDrawReport {
    std::string Problem;                // why nothing (or only the mark) was drawn; empty if drawn
    std::string Warning;                // drawn, but some of the text will not read back
    int PixelsPerInchX = 0;
    int PixelsPerInchY = 0;
    std::string EncodedText;            // the text as encoded, check digits and padding included
    std::vector<std::uint8_t> Values;   // Code 128 symbol values, check character last
};

struct TBarDrawContext {
    TBarDrawContext(IBarcodeOwner& owner, TDrawArea& area, TDrawReport* report)
        : Owner(owner), DrawWidth(area.DrawWidth), DrawHeight(area.DrawHeight), Report(report) {}

    IBarcodeOwner& Owner;
    int WideWidth = 0;
    int NarrowWidth = 0;
    int CursorX = 0;
    int OriginLeft = 0;
    int OriginTop = 0;
    int CharCount = 0;
    int UnitWidth = 0;
    int MarginCount = 0;
    int BarHeight = 0;
    int PixelsPerInchX = 0;
    int PixelsPerInchY = 0;
    int& DrawWidth;   // the class-wide pair of the owner
    int& DrawHeight;
    TDrawReport* Report;

    bool IsOwnCanvas(const TCanvas& canvas) const { return &canvas == &Owner.OwnCanvas(); }
    bool IsScreenOwner() const { return Owner.OwnerKind() == TOwnerKind::Screen; }
    TElementPattern& ElementPattern() { return Owner.Workspace().ElementPattern; }
    const TElementPattern& BlankPattern() { return Owner.Workspace().BlankPattern; }

    // Tells a host why the routine drew nothing (or only the mark).
    void Refuse(std::string why) const {
        if (Report) Report->Problem = std::move(why);
    }
    void Warn(std::string what) const {
        if (Report && Report->Warning.empty()) Report->Warning = std::move(what);
    }
    void NoteEncoded(const std::string& text) const {
        if (Report) Report->EncodedText = text;
    }
};

}  // namespace barcd
