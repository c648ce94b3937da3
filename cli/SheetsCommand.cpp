// barcd sheets: the label sheets barcd batch --pdf knows by name.
#include <iostream>

#include "cli/Command.h"
#include "cli/Sheets.h"

namespace barcd::cli {

// Adds the sheets subcommand to the CLI11 application and returns it together with the function
// that runs it, which prints one line per preset in the order of the list. The presets are read
// when the command runs, not while it is being registered. The custom examples in the footer have
// to fit their paper: two 99 mm labels with 5 mm sides take 208 of A4's 210 mm, and two 127 mm
// labels with 12.7 mm margins fill Letter's 279.4 mm exactly.
TCommand AddSheetsCommand(CLI::App& app) {
    CLI::App* c = app.add_subcommand(
        "sheets", "List the label sheets batch --pdf --sheet knows, with their sizes in mm");
    c->footer(
        "Each line: name, paper, columns x rows, label size, margins (top, right, bottom,\n"
        "left: paper edge to labels) and the gaps between labels, all in millimetres.\n"
        "Any other sheet: --sheet custom:COLSxROWS:WxH:MARGINS, MARGINS one number for all\n"
        "four or top,right,bottom,left; the labels are spread evenly between the margins, on\n"
        "A4 paper unless --paper letter. Each preset is custom:... of its own figures.\n"
        "Examples:\n"
        "  barcd sheets\n"
        "  barcd batch --db shop.db --table products --field code --type EAN13 \\\n"
        "              --caption-field name --pdf labels.pdf --sheet a4-3x8\n"
        "  barcd batch --csv parcels.csv --field itf14 --type ITF14 --pdf parcels.pdf \\\n"
        "              --sheet custom:2x4:99x67:13,5,13,5\n"
        "  barcd batch --csv parcels.csv --field itf14 --type ITF14 --pdf parcels.pdf \\\n"
        "              --sheet custom:1x2:203.2x127:12.7,6.35,12.7,6.35 --paper letter");
    return {c, [] {
                for (const TSheetLayout& sheet : SheetPresets())
                    std::cout << SheetLine(sheet) << "\n";
                return ExitDone;
            }};
}

}  // namespace barcd::cli
