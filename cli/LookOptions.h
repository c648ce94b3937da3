#pragma once
// How the page around a symbol looks: a caption under it and the background.
#include <string>

#include <CLI/CLI.hpp>

#include "render/Output.h"

namespace barcd::cli {

class TBoundData;

struct TLookOptions {
    std::string Caption;  // UTF-8 as given
    std::string CaptionField;
    bool Transparent = false;
    std::string SvgText = "text";  // or "outline"

    CLI::Option* CaptionOpt = nullptr;
    CLI::Option* CaptionFieldOpt = nullptr;
    CLI::Option* SvgTextOpt = nullptr;

    void AddTo(CLI::App& command);
    // EUsage for what the format cannot do (a PNG is opaque).
    void Check(TOutputFormat format) const;
    // The caption in UTF-8: --caption, or the current record's value of --caption-field.
    // EUsage naming the option when it cannot be.
    std::string CaptionFor(TBoundData* data) const;
    // The look a drawing is written with: its background, its SVG text.
    void ApplyTo(TDrawing& drawing) const;
};

}  // namespace barcd::cli
