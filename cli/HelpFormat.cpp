/*
 * Lays out the help text that CLI11 asks for piece by piece through the overrides of
 * THelpFormatter. Option and command entries go through NameAndDescription, which lines
 * descriptions up in one column, while descriptions and footer prose go through Wrap. Widths are
 * counted in characters and not bytes, so UTF-8 text stays aligned. UseBarcdHelp has to run before
 * commands are added, since a CLI11 command takes formatter, help flag and group from its parent
 * when it is created.
 */
#include "cli/HelpFormat.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "platform/core/Unicode.h"

namespace barcd::cli {

namespace {

// Options are listed with their descriptions from this column on.
constexpr std::size_t DescriptionColumn = 28;

// Counts decoded characters, so a two-byte "é" is one column.
std::size_t Columns(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) i += NextUtf8(text, i).Length;
    return n;
}

// What a plain text value is called, by the option's long name.
const std::map<std::string, std::string, std::less<>>& ValueNames() {
    // Built once, on the first call. Keys are long option names without their dashes, the form in
    // which get_lnames returns them.
    static const std::map<std::string, std::string, std::less<>> names = {
        {"dpi", "DPI"},          {"screen-dpi", "DPI"},      {"width", "PIXELS"},
        {"height", "PIXELS"},    {"width-in", "INCHES"},     {"height-in", "INCHES"},
        {"module", "MM"},        {"bar-height", "MM"},       {"magnification", "NUMBER"},
        {"jobs", "NUMBER"},      {"record", "NUMBER"},       {"max-failures", "NUMBER"},
        {"bar-color", "COLOUR"}, {"color", "COLOUR"},        {"output", "FILE"},
        {"pdf", "FILE"},         {"save", "FILE"},           {"screenshot", "FILE"},
        {"bitmap", "FILE"},      {"package", "FILE"},        {"out-dir", "FOLDER"},
        {"name", "PATTERN"},     {"sheet", "SHEET"},         {"paper", "PAPER"},
        {"type", "TYPE"},        {"type-field", "FIELD"},    {"caption-field", "FIELD"},
        {"caption", "TEXT"},     {"printer", "PRINTER"},     {"media", "MEDIA"},
        {"copies", "NUMBER"},    {"format", "png|svg|pdf"},
    };
    return names;
}

// Changes ASCII letters alone, so the bytes of other UTF-8 characters pass through.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The word must be given in lower case, because the text alone is lowered. It is found inside
// longer words too: "defaults" mentions "default".
bool Mentions(const std::string& text, const std::string& word) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

}  // namespace

// Each line of the text is a paragraph of its own, and runs of blanks between words shrink to one
// space. The width includes the indent. At width 10 without indents, "aaa bbb ccc" breaks after
// "bbb", since 7 + 1 + 3 is 11. The result has no final newline, and empty text gives an empty
// string.
std::string Wrap(const std::string& text, std::size_t width, std::size_t indent,
                 std::size_t firstIndent) {
    std::string out;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstLine = true;
    while (std::getline(paragraphs, paragraph)) {
        std::size_t column = 0;
        auto startLine = [&] {
            if (!firstLine) out += '\n';
            const std::size_t pad = firstLine ? firstIndent : indent;
            out.append(pad, ' ');
            column = pad;
            firstLine = false;
        };
        startLine();
        const std::size_t lineStart = column;
        std::istringstream words(paragraph);
        std::string word;
        while (words >> word) {
            const std::size_t w = Columns(word);
            // The 1 is the space before the word. A line's first word is not moved down, so one
            // wider than the line runs over instead of leaving an empty line behind.
            if (column > lineStart && column + 1 + w > width) startLine();
            if (column > lineStart) {
                out += ' ';
                ++column;
            }
            out += word;
            column += w;
        }
    }
    return out;
}

void UseBarcdHelp(CLI::App& app) {
    app.formatter(std::make_shared<THelpFormatter>());
    app.set_help_flag("-h,--help", "Show this help and exit");
    app.group("Commands");  // what the commands added after it are listed under
}

// The order of the tests is the order of preference: a type other than TEXT, then the table by
// long name, then the detail that a validator adds after a colon, and last the bare "TEXT". A
// table entry therefore hides a validator's list of choices.
std::string ValueName(const CLI::Option& opt) {
    // A type size of zero marks a flag, which takes no value.
    if (opt.get_type_size() == 0) return {};
    const std::string type = opt.get_type_name();
    const std::size_t colon = type.find(':');
    const std::string base = type.substr(0, colon);
    if (base != "TEXT") return base;
    for (const auto& name : opt.get_lnames())
        if (auto it = ValueNames().find(name); it != ValueNames().end()) return it->second;
    if (colon != std::string::npos) {
        std::string detail = type.substr(type.rfind(':') + 1);
        // A set of choices, "{png,svg,pdf}", reads as "png|svg|pdf".
        if (detail.size() > 2 && detail.front() == '{' && detail.back() == '}') {
            detail = detail.substr(1, detail.size() - 2);
            std::replace(detail.begin(), detail.end(), ',', '|');
        }
        if (!detail.empty()) return detail;
    }
    return base;
}

// Short names come before long ones, as in "-o, --output".
std::string THelpFormatter::make_option_name(const CLI::Option* opt, bool is_positional) const {
    if (is_positional) return Upper(opt->get_name(true, false));
    std::string names;
    for (const auto& s : opt->get_snames()) names += (names.empty() ? "-" : ", -") + s;
    for (const auto& l : opt->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
    return names;
}

// The leading space separates the value from the name, since make_option joins the two directly.
// The dots mark an option that takes more than one value.
std::string THelpFormatter::make_option_opts(const CLI::Option* opt) const {
    std::string value = ValueName(*opt);
    if (value.empty()) return {};
    if (opt->get_expected_max() > 1) value += " ...";
    return " " + value;
}

std::string THelpFormatter::make_option_desc(const CLI::Option* opt) const {
    std::string desc = opt->get_description();
    const std::string def = opt->get_default_str();
    // Skipped when the description speaks of the default itself, so that it is not said twice. The
    // --record option of barcd form, whose default is 1, gets " (default 1)".
    if (opt->get_type_size() != 0 && !def.empty() && !Mentions(desc, "default"))
        desc += " (default " + def + ")";
    if (opt->get_required()) desc += " (required)";
    return desc;
}

namespace {

// A name, then its description from the description column on: on the same line when the
// name leaves room, else on the next.
std::string NameAndDescription(const std::string& name, const std::string& desc) {
    // The first line's indent is a placeholder of exactly DescriptionColumn spaces, which the name
    // takes over below.
    const std::string wrapped = Wrap(desc, HelpColumns, DescriptionColumn, DescriptionColumn);
    // Nothing beyond the indent means that there is no description, so the name stands alone.
    if (wrapped.size() <= DescriptionColumn) return name + "\n";
    // At least two spaces must part name and description, so a name of up to 26 columns shares the
    // line. "  -h, --help" has 12 columns and gets 16 spaces.
    if (Columns(name) + 2 > DescriptionColumn) return name + "\n" + wrapped + "\n";
    return name + std::string(DescriptionColumn - Columns(name), ' ') +
           wrapped.substr(DescriptionColumn) + "\n";
}

}  // namespace

// A positional gets no value name, as its own name in capitals already stands for the value.
std::string THelpFormatter::make_option(const CLI::Option* opt, bool is_positional) const {
    return NameAndDescription("  " + make_option_name(opt, is_positional) +
                                  (is_positional ? std::string() : make_option_opts(opt)),
                              make_option_desc(opt));
}

std::string THelpFormatter::make_subcommand(const CLI::App* sub) const {
    return NameAndDescription("  " + sub->get_name(), sub->get_description());
}

std::string THelpFormatter::make_footer(const CLI::App* app) const {
    // Prose is wrapped anew, a paragraph a sentence that starts a line; indented lines (the
    // examples) stay as they are.
    std::istringstream lines(app->get_footer());
    std::string out, paragraph, line;
    auto flush = [&] {
        if (!paragraph.empty()) out += Wrap(paragraph, HelpColumns, 0, 0) + "\n";
        paragraph.clear();
    };
    while (std::getline(lines, line)) {
        const bool verbatim = line.empty() || line[0] == ' ';
        // A capital alone does not start a paragraph: the text before it must also end in ".", ":"
        // or ")". A name in capitals that happens to begin a line in mid-sentence is thus joined
        // to it.
        const bool starts = !line.empty() && line[0] >= 'A' && line[0] <= 'Z';
        const char last = paragraph.empty() ? '\0' : paragraph.back();
        // Waiting prose is written out before a verbatim line, which keeps the two in order.
        if (verbatim || (starts && (last == '.' || last == ':' || last == ')'))) flush();
        if (verbatim) {
            out += line + "\n";
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + line;
            // Closing the paragraph here keeps a heading such as "Examples:" on its own line.
            // line.back() is valid because an empty line counts as verbatim.
            if (line.back() == ':') flush();
        }
    }
    flush();
    return out;
}

// An empty description returns nothing, which avoids stray blank lines.
std::string THelpFormatter::make_description(const CLI::App* app) const {
    const std::string desc = app->get_description();
    if (desc.empty()) return {};
    return Wrap(desc, HelpColumns, 0, 0) + "\n\n";
}

// For barcd form this gives "Usage: barcd form [OPTIONS] FILE". Square brackets mark a positional
// that may be left out, and dots one that takes several values.
std::string THelpFormatter::make_usage(const CLI::App* app, std::string name) const {
    std::string out = "Usage: " + name;
    if (!app->get_subcommands({}).empty()) out += " COMMAND";
    if (!app->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty())
        out += " [OPTIONS]";
    for (const CLI::Option* p : app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        const std::string positional = Upper(p->get_name(true, false));
        out += p->get_required() ? " " + positional : " [" + positional + "]";
        if (p->get_expected_max() > 1) out += " ...";
    }
    return out + "\n";
}

}  // namespace barcd::cli
