/*
 * Finds the word of a refused command line that is not known and words a message with the nearest
 * known one. UnknownWordMessage walks the arguments again by itself, first to the command and then
 * through its options, using the names registered in the CLI11 application. NearestName ranks the
 * candidates by Distance on lowered text and falls back to a unique beginning. An empty message
 * means that no unknown word was found.
 */
#include "cli/Suggest.h"

#include <algorithm>

namespace barcd::cli {

namespace {

// Edits between two words: insertions, deletions, changes and swaps of neighbours.
std::size_t Distance(std::string_view a, std::string_view b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row and
    // column 0 are the cost of deleting or inserting everything.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbours swapped count as one edit, so "hepl" is 1 from "help" and not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The empty filter makes CLI11 return every subcommand; without an argument it would return
    // those that were parsed.
    for (const CLI::App* sub : app.get_subcommands({})) names.push_back(sub->get_name());
    return names;
}

std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* opt : app.get_options({})) {
        // CLI11 keeps names without their dashes, so they are put back to compare with what was
        // typed.
        for (const auto& l : opt->get_lnames()) names.push_back("--" + l);
        for (const auto& s : opt->get_snames()) names.push_back("-" + s);
    }
    return names;
}

// Names must match exactly, including case; null when the option is not registered.
const CLI::Option* FindOption(const CLI::App& app, const std::string& written) {
    for (const CLI::Option* opt : app.get_options({})) {
        if (written.rfind("--", 0) == 0) {
            for (const auto& l : opt->get_lnames())
                if ("--" + l == written) return opt;
        } else {
            for (const auto& s : opt->get_snames())
                if ("-" + s == written) return opt;
        }
    }
    return nullptr;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& candidates) {
    const std::string w = Lower(word);
    // Leading dashes do not count as letters: "--dpi" has three and is allowed one edit. For a
    // word of dashes alone the find gives npos, and the min brings the count to 0.
    const std::size_t letters = w.size() - std::min<std::size_t>(w.find_first_not_of('-'), w.size());
    const std::size_t allowed = letters >= 5 ? 2 : 1;
    std::optional<std::string> best;
    // Starting one above the limit makes the test below accept only distances within it. On a tie
    // the earlier candidate stays.
    std::size_t bestDistance = allowed + 1;
    std::vector<std::string> begun;
    for (const auto& c : candidates) {
        const std::size_t d = Distance(w, Lower(c));
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
        // Catches abbreviations too far away in edits: "--mag" is ten insertions from
        // "--magnification", but is taken if no other name begins with it.
        if (letters >= 2 && Lower(c).rfind(w, 0) == 0) begun.push_back(c);
    }
    if (best) return best;
    if (begun.size() == 1) return begun.front();
    return std::nullopt;
}

std::string UnknownWordMessage(const CLI::App& app, int argc, const char* const* argv) {
    // Steps over options in front of the command; a lone "-" counts as a word.
    int at = 1;
    while (at < argc && argv[at][0] == '-' && argv[at][1] != '\0') ++at;
    if (at >= argc) {
        // Only options were given, which is left to the parser's own message.
        if (at > 1) return {};
        std::string list;
        for (const auto& name : CommandNames(app)) list += (list.empty() ? "" : ", ") + name;
        return "no command given; the commands are " + list + " (see 'barcd help')";
    }
    const std::string word = argv[at];
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->get_name() == word) command = sub;
    if (!command) {
        if (auto near = NearestName(word, CommandNames(app)))
            return "unknown command " + Quoted(word) + "; did you mean " + Quoted(*near) + "?";
        std::string list;
        for (const auto& name : CommandNames(app)) list += (list.empty() ? "" : ", ") + name;
        return "unknown command " + Quoted(word) + " (the commands are " + list + ")";
    }
    for (int i = at + 1; i < argc; ++i) {
        const std::string token = argv[i];
        if (token == "--") break;
        // Values such as "-" and "-5" are not options.
        if (token.size() < 2 || token[0] != '-' || (token[1] >= '0' && token[1] <= '9')) continue;
        const std::string name = token.substr(0, token.find('='));
        const bool isLong = name.rfind("--", 0) == 0;
        // A short option may have its value attached: "-tEAN13" is looked up as "-t".
        const std::string option = isLong ? name : name.substr(0, 2);
        if (const CLI::Option* opt = FindOption(*command, option)) {
            // The value given after it is not an option, whatever it looks like.
            if (opt->get_type_size() != 0 && token.find('=') == std::string::npos &&
                (isLong || token.size() == 2))
                ++i;
            continue;
        }
        // Options of the application itself are also accepted after the command.
        if (FindOption(app, option)) continue;
        std::string message = "unknown option " + option;
        if (auto near = NearestName(option, OptionNames(*command)))
            return message + "; did you mean " + *near + "?";
        return message + " (see 'barcd " + word + " --help')";
    }
    return {};
}

}  // namespace barcd::cli
