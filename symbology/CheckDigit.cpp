/*
 * Adds up the weighted characters in one pass and derives the check character from the sum.
 */
#include "symbology/CheckDigit.h"

#include "platform/core/Rounding.h"

namespace barcd {

char Mod10CheckCharacter(std::string_view Text, int firstWeight, int secondWeight) {
    int sum = 0;
    for (std::size_t i = 0; i < Text.size(); ++i)
        sum += (static_cast<unsigned char>(Text[i]) - '0') * (i % 2 == 0 ? firstWeight : secondWeight);
    int check = 10 - Mod(sum, 10);
    // A sum of 60 gives 10 - 0 = 10, which becomes '0'.
    if (check == 10) check = 0;
    return static_cast<char>('0' + check);
}

}  // namespace barcd
