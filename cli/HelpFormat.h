#pragma once
// How barcd's help reads: options as people write them ("-t, --type TYPE", an on/off
// option's two names and its default once, in words), values named by what they are
// (NUMBER, DPI, MM, INCHES, FILE), descriptions wrapped to 80 columns.
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

namespace barcd::cli {

// Help text lines fit this many columns, whatever the terminal (the manual page is made from
// them too).
inline constexpr std::size_t HelpColumns = 80;

class THelpFormatter : public CLI::Formatter {
public:
    std::string make_option(const CLI::Option* opt, bool is_positional) const override;
    std::string make_option_name(const CLI::Option* opt, bool is_positional) const override;
    std::string make_option_opts(const CLI::Option* opt) const override;
    std::string make_option_desc(const CLI::Option* opt) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_footer(const CLI::App* app) const override;
    std::string make_usage(const CLI::App* app, std::string name) const override;
};

// barcd's help on app and on every command added to it after: this formatter, the commands
// listed as "Commands", the help flag said plainly.
void UseBarcdHelp(CLI::App& app);

// What an option's value is called in the help: its own type name, or for a plain text one
// from what the option is ("DPI" for --dpi, "MM" for --module); empty for a flag.
std::string ValueName(const CLI::Option& opt);

// Text wrapped at spaces into lines of at most width columns, every line after the first
// indented by indent spaces (the first by firstIndent); line breaks in it are kept.
std::string Wrap(const std::string& text, std::size_t width, std::size_t indent,
                 std::size_t firstIndent);

}  // namespace barcd::cli
