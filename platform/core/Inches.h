#pragma once
// Lengths in inches at the interface, whole pixels underneath: the rounding both components'
// inch measures follow.
#include "platform/core/Rounding.h"

namespace barcd {

// Inches to pixels at ppi, to the nearest pixel, halves to even.
inline int PixelsFromInches(int ppi, double inches) {
    return RoundToInt(static_cast<long double>(ppi) * inches);
}

// Pixels to inches, to the nearest thousandth. Width and left round the quotient to double
// first; height and top keep it in extended precision.
inline double ThousandthsFromDouble(int pixels, int ppi) {
    const double quotient = static_cast<double>(pixels) / ppi;
    return static_cast<double>(RoundHalfEven(static_cast<long double>(quotient) * 1000.0L)) /
           1000.0;
}

inline double ThousandthsFromExtended(int pixels, int ppi) {
    const long double quotient = static_cast<long double>(pixels) / ppi;
    return static_cast<double>(RoundHalfEven(quotient * 1000.0L)) / 1000.0;
}

}  // namespace barcd
