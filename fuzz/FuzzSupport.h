#pragma once
// What the harnesses share: reading typed values from the fuzzer's bytes, and the check that
// ends the run (a crash to libFuzzer, a failure to the seed replay) when a property breaks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace barcd::fuzz {

// What the harness set up from the input, shown with a broken property.
inline std::string& Context() {
    static std::string context;
    return context;
}

[[noreturn]] inline void PropertyBroken(const char* file, int line, const char* what,
                                        const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n  %s\n", file, line, what, detail.c_str());
    if (!Context().empty()) std::fprintf(stderr, "  with %s\n", Context().c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                                         \
    do {                                                                                 \
        if (!(cond)) ::barcd::fuzz::PropertyBroken(__FILE__, __LINE__, #cond, (detail)); \
    } while (0)

// Typed values from the input, front to back; past the end every value is 0 or empty.
class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

    bool Empty() const { return Pos >= Size; }
    std::uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }

    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
        return v;
    }

    // A value in [lo, hi].
    std::int64_t In(std::int64_t lo, std::int64_t hi) {
        const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
        const std::uint64_t raw = (std::uint64_t{U32()} << 32) | U32();
        return span == 0 ? lo + static_cast<std::int64_t>(raw)
                         : lo + static_cast<std::int64_t>(raw % span);
    }

    // Any 32-bit value, the edges of the range and small values more often than chance.
    std::int32_t Int() {
        constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
        constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
        static constexpr std::int32_t Edges[] = {0,     1,     -1,    2,       5,   96, 300, 600,
                                                 4800,  32767, 32768, 65536, 1 << 28, Max, Min};
        const std::uint8_t kind = Byte();
        if (kind < 64) return Edges[kind % std::size(Edges)];
        if (kind < 160) return static_cast<std::int32_t>(In(-1000, 10000));
        return static_cast<std::int32_t>(U32());
    }

    // Any double, NaN, the infinities and the edges included.
    double Double() {
        using limits = std::numeric_limits<double>;
        static constexpr double Edges[] = {0.0,    -0.0,  1.0,          0.5,
                                           -1.0,   1e-300, 1e300,       limits::quiet_NaN(),
                                           limits::infinity(), -limits::infinity(),
                                           limits::max(), limits::denorm_min()};
        const std::uint8_t kind = Byte();
        if (kind < 64) return Edges[kind % std::size(Edges)];
        if (kind < 160) return static_cast<double>(In(-100000, 100000)) / 1000.0;
        const std::uint64_t bits = (std::uint64_t{U32()} << 32) | U32();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // Up to max bytes: a length byte (two for max > 255), then the bytes, any values.
    std::string Bytes(std::size_t max) {
        std::size_t n = Byte();
        if (max > 255) n = (n << 8) | Byte();
        n = std::min(n % (max + 1), Size - std::min(Pos, Size));
        std::string s(reinterpret_cast<const char*>(Data + Pos), n);
        Pos += n;
        return s;
    }

    std::string_view Rest() {
        std::string_view s(reinterpret_cast<const char*>(Data + std::min(Pos, Size)),
                           Size - std::min(Pos, Size));
        Pos = Size;
        return s;
    }

private:
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

}  // namespace barcd::fuzz
