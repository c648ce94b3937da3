// The peer barcd's label sheets are measured against: a plain Cairo program that prints the
// same EAN-13 labels on the same A4 3 x 8 pages, filling one rectangle per bar and setting
// each digit group as one text, with nothing between the data and Cairo.
//   pdf_peer CODES.csv OUT.pdf       CODES.csv: a header line, then 12-digit codes
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The bars and spaces of the three EAN-13 number sets, as module runs of each digit.
const char* const SetA[10] = {"3211", "2221", "2122", "1411", "1132",
                              "1231", "1114", "1312", "1213", "3112"};
const char* const SetB[10] = {"1123", "1222", "2212", "1141", "2311",
                              "1321", "4111", "2131", "3121", "2113"};
// Which of the six left digits take set B, by the leading digit.
const char* const Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};

std::string WithCheckDigit(const std::string& code) {
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (code[i] - '0') * (i % 2 ? 3 : 1);
    return code + static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Runs of modules, starting with a bar, and which runs are guard bars (drawn longer).
struct TRun {
    int Modules;
    bool Bar;
    bool Guard;
};

std::vector<TRun> Runs(const std::string& digits) {
    std::vector<TRun> runs;
    bool bar = true;
    auto add = [&](const char* widths, bool guard, bool startsWithBar) {
        bar = startsWithBar;
        for (const char* w = widths; *w; ++w, bar = !bar) runs.push_back({*w - '0', bar, guard});
    };
    add("111", true, true);
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[i] - '0';
        const bool b = Parity[digits[0] - '0'][i - 1] == 'B';
        add(b ? SetB[d] : SetA[d], false, false);  // left digits start with a space
    }
    add("11111", true, false);
    for (int i = 7; i <= 12; ++i) add(SetA[digits[i] - '0'], false, true);  // right: set C
    add("111", true, true);
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pdf_peer CODES.csv OUT.pdf\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::string line;
    std::getline(in, line);  // the header
    std::vector<std::string> codes;
    while (std::getline(in, line))
        if (line.size() >= 12) codes.push_back(WithCheckDigit(line.substr(0, 12)));

    // A4 in points; labels of 70 x 37 mm, 3 across and 8 down from 0.5 mm below the top.
    const double mm = 72 / 25.4;
    const double module = 11 * 72.0 / 600;  // as barcd prints them at 600 dpi
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], 210 * mm, 297 * mm);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 16.54);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t onPage = i % 24;
        if (onPage == 0) {
            if (i > 0) cairo_show_page(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 0, 0, 210 * mm, 297 * mm);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        const double left = static_cast<double>(onPage % 3) * 70 * mm + 34.44;
        const double top = 0.5 * mm + static_cast<double>(onPage / 3) * 37 * mm + 6.98;
        double x = left;
        for (const TRun& run : Runs(codes[i])) {
            if (run.Bar) {
                cairo_rectangle(cr, x, top, run.Modules * module, run.Guard ? 84.36 : 77.76);
                cairo_fill(cr);
            }
            x += run.Modules * module;
        }
        const std::string& d = codes[i];
        const double baseline = top + 91.44;
        cairo_move_to(cr, left - 6 * module, baseline);
        cairo_show_text(cr, d.substr(0, 1).c_str());
        cairo_move_to(cr, left + 3 * module, baseline);
        cairo_show_text(cr, d.substr(1, 6).c_str());
        cairo_move_to(cr, left + 50 * module, baseline);
        cairo_show_text(cr, d.substr(7, 6).c_str());
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "pdf_peer: %s\n", cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
