#pragma once
// The arithmetic rules the drawing code relies on, written once.
#include <cmath>
#include <cstdint>

namespace barcd {

// Nearest integer, ties to the even neighbour (the platform's Round).
inline std::int64_t RoundHalfEven(long double value) {
    long double r = std::nearbyintl(value);  // default FE_TONEAREST mode is ties-to-even
    return static_cast<std::int64_t>(r);
}

inline std::int64_t RoundHalfEven(double value) {
    return RoundHalfEven(static_cast<long double>(value));
}

// Drop the fraction, toward zero (the platform's Trunc).
inline std::int64_t Trunc(long double value) {
    return static_cast<std::int64_t>(std::truncl(value));
}

inline std::int64_t Trunc(double value) { return Trunc(static_cast<long double>(value)); }

// Integer division toward zero; C++ already truncates, named so call sites read as the rule.
constexpr int Div(int a, int b) { return a / b; }

// Remainder with the sign of the dividend, as the check-digit rules use it.
constexpr int Mod(int a, int b) { return a % b; }

}  // namespace barcd
