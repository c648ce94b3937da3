#pragma once
// What a mistyped command line most likely meant: the nearest command or option to a word
// that is none, so barcd can say "unknown command 'rendr'; did you mean 'render'?".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace barcd::cli {

// The candidate nearest to word: within one edit (two for words of five letters or more;
// a swap of neighbours is one), or the only one word begins. None when no candidate is near.
std::optional<std::string> NearestName(std::string_view word,
                                       const std::vector<std::string>& candidates);

// For a command line the parser refused: the first word that is no command, or no option of
// its command, said with the nearest one; empty when every word is known (the parser's own
// message says best then).
std::string UnknownWordMessage(const CLI::App& app, int argc, const char* const* argv);

}  // namespace barcd::cli
