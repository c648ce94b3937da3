#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/controls/Palette.h"

namespace barcd::test {

// Palette pages as names only, page by page: what the tests compare.
using TPages = std::vector<std::pair<std::string, std::vector<std::string>>>;

inline TPages Names(const std::vector<TPalettePage>& pages) {
    TPages out;
    for (const TPalettePage& p : pages) {
        std::vector<std::string> classes;
        for (const TClassInfo* c : p.Classes) classes.emplace_back(c->ClassName);
        out.emplace_back(p.Name, classes);
    }
    return out;
}

}  // namespace barcd::test
