#include "cli/LookOptions.h"

#include "cli/DataOptions.h"
#include "cli/Usage.h"
#include "platform/core/Latin1.h"

namespace barcd::cli {

void TLookOptions::AddTo(CLI::App& c) {
    CaptionOpt = c.add_option("--caption", Caption,
                              "A line of text drawn under the symbol (UTF-8; Latin-1 characters)");
    CaptionFieldOpt = c.add_option("--caption-field", CaptionField,
                                   "With --db or --csv: the field whose value is drawn under "
                                   "the symbol")
                          ->excludes(CaptionOpt);
    c.add_flag("--transparent", Transparent,
               "SVG and PDF: leave the page's background out (spaces are still painted)");
}

void TLookOptions::Check(TOutputFormat format) const {
    if (Transparent && format == TOutputFormat::Png)
        throw EUsage("--transparent: PNG files are written opaque; write .svg or .pdf for a "
                     "transparent background");
}

std::string TLookOptions::CaptionFor(TBoundData* data) const {
    if (!CaptionField.empty()) {
        if (!data) throw EUsage("--caption-field: give --db or --csv to read it from");
        data->NeedField("--caption-field", CaptionField);
        return data->Data().FieldByName(CaptionField).GetAsString();
    }
    std::size_t bad = 0;
    auto text = Utf8ToLatin1(Caption, &bad);
    if (!text)
        throw EUsage("--caption: character " + std::to_string(bad) +
                     " is not a Latin-1 character");
    return *text;
}

}  // namespace barcd::cli
