/*
 * Declares the options for a symbol's caption, background and SVG text, and applies them to
 * drawings. AddTo binds the members by reference, so the struct must stay in place until parsing
 * is done. After that Check compares the options with the output format, ApplyTo sets the
 * drawing's flags and CaptionFor yields the caption text.
 */
#include "cli/LookOptions.h"

#include "cli/DataOptions.h"
#include "cli/Usage.h"
#include "platform/core/Unicode.h"

namespace barcd::cli {

void TLookOptions::AddTo(CLI::App& c) {
    CaptionOpt = c.add_option("--caption", Caption, "A line of text drawn under the symbol")
                     ->type_name("TEXT");
    CaptionFieldOpt = c.add_option("--caption-field", CaptionField,
                                   "With --db, --csv or --lines: the field whose value is "
                                   "drawn under the symbol")
                          ->excludes(CaptionOpt);
    c.add_flag("--transparent", Transparent,
               "SVG and PDF: leave the page's background out (spaces are still painted)");
    SvgTextOpt = c.add_option("--svg-text", SvgText,
                              "SVG: the digits and captions as text in their font (text), or "
                              "as the glyphs' outlines, for readers that lack the font (outline)")
                     ->check(CLI::IsMember({"text", "outline"}))
                     ->capture_default_str();
}

void TLookOptions::Check(TOutputFormat format) const {
    if (Transparent && format == TOutputFormat::Png)
        throw EUsage("--transparent: PNG files are written opaque; write .svg or .pdf for a "
                     "transparent background");
    // SvgText holds "text" even when the option was not given, so the count decides: a PNG run
    // without --svg-text must pass. The pointer is null if AddTo never ran.
    if (SvgTextOpt && SvgTextOpt->count() > 0 && format != TOutputFormat::Svg)
        throw EUsage("--svg-text: only SVG files hold text; this output is not .svg");
}

void TLookOptions::ApplyTo(TDrawing& drawing) const {
    drawing.FillBackground = !Transparent;
    drawing.SvgOutlines = SvgText == "outline";
}

// The parser refuses both caption options together, so the order of the branches settles no
// conflict. A field caption depends on the current record and must be asked for again after each
// move.
std::string TLookOptions::CaptionFor(TBoundData* data) const {
    if (!CaptionField.empty()) {
        if (!data) throw EUsage("--caption-field: give --db or --csv to read it from");
        data->NeedField("--caption-field", CaptionField);
        const TField& field = data->Data().FieldByName(CaptionField);
        // A value too large to read is no empty caption.
        if (const std::string problem = field.TextProblem(); !problem.empty())
            throw EDatabaseError("record " + std::to_string(data->Data().GetRecNo()) +
                                 ": field " + Quoted(CaptionField) + ": " + problem);
        return field.GetAsUtf8();
    }
    // An empty caption has nothing invalid in it and is returned as it is.
    if (const auto bad = FindInvalidUtf8(Caption))
        throw EUsage("--caption: character " + std::to_string(bad->Position) + " is not UTF-8");
    return Caption;
}

}  // namespace barcd::cli
