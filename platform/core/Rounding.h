#pragma once
// The arithmetic rules the drawing code relies on, written once. Nothing here casts a NaN,
// an infinity or an out-of-range value to an integer: results beyond the range are clamped.
#include <cmath>
#include <cstdint>
#include <limits>

namespace barcd {

inline constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

constexpr std::int32_t ClampToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(value < Int32Min ? Int32Min
                                     : value > Int32Max ? Int32Max
                                                        : value);
}

namespace detail {
// A whole long double to int64, clamped; NaN gives 0.
inline std::int64_t ClampWhole(long double whole) {
    if (std::isnan(whole)) return 0;
    constexpr long double lo = static_cast<long double>(std::numeric_limits<std::int64_t>::min());
    constexpr long double hi = static_cast<long double>(std::numeric_limits<std::int64_t>::max());
    if (whole <= lo) return std::numeric_limits<std::int64_t>::min();
    if (whole >= hi) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(whole);
}
}  // namespace detail

// Nearest integer, ties to the even neighbour (the platform's Round).
inline std::int64_t RoundHalfEven(long double value) {
    return detail::ClampWhole(std::nearbyintl(value));  // FE_TONEAREST is ties-to-even
}
inline std::int64_t RoundHalfEven(double value) {
    return RoundHalfEven(static_cast<long double>(value));
}

// Drop the fraction, toward zero (the platform's Trunc).
inline std::int64_t Trunc(long double value) { return detail::ClampWhole(std::truncl(value)); }
inline std::int64_t Trunc(double value) { return Trunc(static_cast<long double>(value)); }

// The same, as the 32-bit values positions and lengths are.
inline std::int32_t RoundToInt(long double value) { return ClampToInt32(RoundHalfEven(value)); }
inline std::int32_t TruncToInt(long double value) { return ClampToInt32(Trunc(value)); }

// Sums and products of 32-bit values, computed in 64 bits and clamped.
constexpr std::int32_t ClampedAdd(std::int64_t a, std::int64_t b) { return ClampToInt32(a + b); }
constexpr std::int32_t ClampedMul(std::int64_t a, std::int64_t b) {
    // Operands are 32-bit values, so the 64-bit product cannot overflow.
    return ClampToInt32(a * b);
}

// Integer division toward zero; C++ already truncates, named so call sites read as the rule.
template <class A, class B>
constexpr auto Div(A a, B b) { return a / b; }

// Remainder with the sign of the dividend, as the check-digit rules use it.
constexpr int Mod(int a, int b) { return a % b; }

}  // namespace barcd
