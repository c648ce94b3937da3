#pragma once
// The drawing state of one DrawBarCode call, handed to every symbology routine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbology/BarcodeOwner.h"
#include "platform/core/Api.h"

namespace barcd {

// Why a routine drew nothing (or only the does-not-fit mark).
enum class TDrawProblem : std::uint8_t {
    None,
    NothingToDraw,  // an empty text
    DoesNotFit,     // the drawing area is too small for the text
    CannotEncode,   // a character the symbology cannot hold (a FIM letter other than A, B, C)
    WrongLength,    // EAN and UPC: not 7, 8, 12 or 13 characters; ITF-14: fewer than 12
    TooManyValues,  // Code 128: more symbol values than the list holds
    UnknownType,    // a symbology value above 14
    Clipped,        // drawn, but partly outside what the target canvas can hold
};

// Drawn, but what is drawn will not read back as the text says.
enum class TDrawWarning : std::uint8_t {
    OutsideCharacterSet,  // drawn as a fallback pattern
    StartStopCharacter,   // Code 39: an inner "*" ends the symbol for a reader
    FontSubstituted,      // the pinned face is missing; text drawn in another
    FieldNotFound,        // a report element's DataField names no field of its DataSet
};

// Stable names for hosts and files: "DoesNotFit", "OutsideCharacterSet", ...
BARCD_API std::string_view ProblemName(TDrawProblem problem);
BARCD_API std::string_view WarningName(TDrawWarning warning);

template <class Code>
struct TDrawIssue {
    Code Kind{};
    std::string Text;   // one line for people
    int Position = 0;   // 1-based character position where it applies, else 0
};

// What a host may ask to learn about one drawing; components never look at it.
struct BARCD_API TDrawReport {
    TDrawProblem Problem = TDrawProblem::None;
    std::string ProblemText;  // empty when drawn
    int ProblemPosition = 0;  // 1-based character position where it applies, else 0
    std::vector<TDrawIssue<TDrawWarning>> Warnings;
    int PixelsPerInchX = 0;
    int PixelsPerInchY = 0;
    std::string EncodedText;            // the text as encoded, check digits and padding included
    std::vector<std::uint8_t> Values;   // Code 128 symbol values, check character last

    bool Drawn() const { return Problem == TDrawProblem::None; }
    bool Warned(TDrawWarning kind) const {
        for (const auto& w : Warnings)
            if (w.Kind == kind) return true;
        return false;
    }
};

// Widths, heights and positions in pixels of the canvas drawn on; CharCount and MarginCount
// are counts (of characters, of modules or narrow spaces).
struct BARCD_API TBarDrawContext {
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
    TColor BarColor() const { return Owner.GetBarColor(); }
    TColor SpaceColor() const { return Owner.OwnerControl().GetColor(); }
    TColor ElementColor(bool IsBar) const { return IsBar ? BarColor() : SpaceColor(); }

    // Tells a host why the routine drew nothing (or only the mark).
    void Refuse(TDrawProblem kind, std::string why, int position = 0) const {
        if (!Report) return;
        Report->Problem = kind;
        Report->ProblemText = std::move(why);
        Report->ProblemPosition = position;
    }
    void Warn(TDrawWarning kind, std::string what, int position = 0) const {
        if (Report && !Report->Warned(kind))
            Report->Warnings.push_back({kind, std::move(what), position});
    }
    void NoteEncoded(const std::string& text) const {
        if (Report) Report->EncodedText = text;
    }
};

}  // namespace barcd
