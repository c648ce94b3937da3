#include "platform/graphics/PngWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

namespace barcd {

namespace {

// Measured in bench/bench_png.cpp: level 6 takes 1.5 to 2 times as long as level 3 for files at
// most half the size, and larger ones on some pages; levels 1 and 2 blow up on palette pages.
constexpr int CompressionLevel = 3;
// Packed rows (a symbol's two colours, or a few): deflated whole by libdeflate at level 1,
// unfiltered, so a row like the one above is one match. Measured on EAN-13 and Code 128 at
// 300 dpi: a sixth to a half smaller than zlib's best for them, in a third of the time;
// libdeflate's levels 2 to 9 are larger still, 10 to 12 a tenth smaller at 25 times the time.
constexpr int PackedLevel = 1;
// Past this many bytes of rows, packed images go through libpng and zlib, which take the rows
// one at a time (libdeflate holds them whole): 32 MiB is 16384 x 16384 pixels of one bit.
constexpr std::size_t MaxPackedRawBytes = std::size_t{32} << 20;
// A smaller hash than zlib's default: the tables are cleared for every image, and drawn images
// find their matches in the row above.
constexpr int CompressionMemLevel = 6;

constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr int MaxPaletteColors = 256;
constexpr int MaxSmallPaletteColors = 16;

// The two layouts of rows the writer reads: 32-bit pixels, and byte indexes into a palette.
struct TRgbRows {
    static constexpr std::size_t BytesPerPixel = 4;
    std::uint32_t At(const std::uint8_t* row, int x) const {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, sizeof pixel);
        return pixel & 0xFFFFFF;
    }
};

struct TIndexedRows {
    static constexpr std::size_t BytesPerPixel = 1;
    const std::uint32_t* Palette;
    std::uint32_t At(const std::uint8_t* row, int x) const { return Palette[row[x]] & 0xFFFFFF; }
};

inline bool IsGray(std::uint32_t color) {
    return ((color >> 16) & 0xFF) == (color & 0xFF) && ((color >> 8) & 0xFF) == (color & 0xFF);
}

// The distinct colours of an image in order of first appearance, up to a palette's worth.
// Open addressing at a quarter load keeps probes short.
class TColorIndex {
public:
    TColorIndex() { Keys.fill(Empty); }

    // Index of the colour, added when new; -1 when it is new and the table is full.
    int Add(std::uint32_t color) {
        std::size_t slot = Hash(color);
        while (Keys[slot] != Empty) {
            if (Keys[slot] == color) return Indexes[slot];
            slot = (slot + 1) & (Slots - 1);
        }
        if (Count() == MaxPaletteColors) return -1;
        Keys[slot] = color;
        Indexes[slot] = static_cast<std::uint8_t>(Colors.size());
        Colors.push_back(color);
        return Indexes[slot];
    }

    // Index of a colour met by Add; 0 for any other (pixels changed since), never a hang.
    int Find(std::uint32_t color) const {
        std::size_t slot = Hash(color);
        while (Keys[slot] != color) {
            if (Keys[slot] == Empty) return 0;
            slot = (slot + 1) & (Slots - 1);
        }
        return Indexes[slot];
    }

    int Count() const { return static_cast<int>(Colors.size()); }
    const std::vector<std::uint32_t>& Palette() const { return Colors; }

private:
    static constexpr std::size_t Slots = 1024;
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;  // no 24-bit colour has this value

    static std::size_t Hash(std::uint32_t color) { return (color * 2654435761u) >> 22; }

    std::array<std::uint32_t, Slots> Keys;
    std::array<std::uint8_t, Slots> Indexes{};
    std::vector<std::uint32_t> Colors;
};

struct TColorAnalysis {
    TPngColorType Type = TPngColorType::Gray1;
    int BitDepth = 1;
    TColorIndex Index;  // the palette, when Type is Palette
    int ChangedRows = 0;  // rows that differ from the one above (the first row counts)
};

const std::uint8_t* RowOf(const TPngImage& image, int y) {
    return image.Rows != nullptr ? image.Rows[y]
                                 : image.Data + static_cast<std::size_t>(y) * image.Stride;
}

// Whether row y holds what row y - 1 holds.
bool RepeatsRow(const TPngImage& image, int y, std::size_t rowBytes) {
    if (image.Rows != nullptr && image.Rows[y] == image.Rows[y - 1]) return true;
    return std::memcmp(RowOf(image, y), RowOf(image, y - 1), rowBytes) == 0;
}

long long MinimumStride(const TPngImage& image) {
    return static_cast<long long>(image.Width) * (image.Palette != nullptr ? 1 : 4);
}

bool IsUsable(const TPngImage& image) {
    if (image.Width <= 0 || image.Height <= 0) return false;
    if (image.Rows != nullptr) return true;
    return image.Data != nullptr && static_cast<long long>(image.Stride) >= MinimumStride(image);
}

void Classify(TColorAnalysis& result, bool blackAndWhite, bool gray) {
    const int count = result.Index.Count();
    if (blackAndWhite) {
        result.Type = TPngColorType::Gray1;
        result.BitDepth = 1;
    } else if (count <= MaxSmallPaletteColors) {
        result.Type = TPngColorType::Palette;
        result.BitDepth = count <= 2 ? 1 : count <= 4 ? 2 : 4;
    } else if (gray) {
        result.Type = TPngColorType::Gray8;
        result.BitDepth = 8;
    } else {
        result.Type = TPngColorType::Palette;
        result.BitDepth = 8;
    }
}

// The colours of an image are the palette entries its bytes name, taken in order of first
// appearance as for 32-bit pixels; only a change of byte is looked at.
bool AddColor(TColorAnalysis& result, std::uint32_t color, bool& blackAndWhite, bool& gray) {
    if (result.Index.Add(color) < 0) return false;
    blackAndWhite = blackAndWhite && (color == Black || color == White);
    gray = gray && IsGray(color);
    return true;
}

void AnalyseIndexed(const TPngImage& image, TColorAnalysis& result, bool& blackAndWhite,
                    bool& gray) {
    std::array<bool, 256> seen{};
    const std::uint8_t* first = RowOf(image, 0);
    std::uint8_t previous = first[0];
    seen[previous] = true;
    AddColor(result, image.Palette[previous] & 0xFFFFFF, blackAndWhite, gray);
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = RowOf(image, y);
        if (y > 0 && RepeatsRow(image, y, rowBytes)) continue;
        ++result.ChangedRows;
        for (int x = 0; x < image.Width; ++x) {
            const std::uint8_t b = row[x];
            if (b == previous) continue;
            previous = b;
            if (seen[b]) continue;
            seen[b] = true;
            AddColor(result, image.Palette[b] & 0xFFFFFF, blackAndWhite, gray);
        }
    }
}

template <typename TRows>
void Analyse(const TPngImage& image, const TRows& rows, TColorAnalysis& result) {
    TColorIndex& index = result.Index;
    if constexpr (TRows::BytesPerPixel == 1) {
        bool blackAndWhite = true;
        bool gray = true;
        // Only black and white to name: 1-bit whichever appear, and no pixel to look at.
        if (image.PaletteColors > 0 &&
            std::all_of(image.Palette, image.Palette + image.PaletteColors, [](std::uint32_t c) {
                return (c & 0xFFFFFF) == Black || (c & 0xFFFFFF) == White;
            })) {
            const std::size_t rowBytes = static_cast<std::size_t>(image.Width);
            for (int y = 0; y < image.Height; ++y)
                if (y == 0 || !RepeatsRow(image, y, rowBytes)) ++result.ChangedRows;
            result.Type = TPngColorType::Gray1;
            result.BitDepth = 1;
            return;
        }
        AnalyseIndexed(image, result, blackAndWhite, gray);
        Classify(result, blackAndWhite, gray);
        return;
    }
    // Runs of one colour are the rule in drawn images: only a change of colour costs a lookup.
    std::uint32_t previous = rows.At(RowOf(image, 0), 0);
    index.Add(previous);
    bool blackAndWhite = previous == Black || previous == White;
    bool gray = IsGray(previous);
    const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * TRows::BytesPerPixel;
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = RowOf(image, y);
        // Bars repeat row after row; a repeated row has no new colours.
        if (y > 0 && RepeatsRow(image, y, rowBytes)) continue;
        ++result.ChangedRows;
        for (int x = 0; x < image.Width; ++x) {
            const std::uint32_t color = rows.At(row, x);
            if (color == previous) continue;
            previous = color;
            if (index.Add(color) < 0) {
                // More than 256 colours cannot all be gray.
                result.Type = TPngColorType::Rgb8;
                result.BitDepth = 8;
                return;
            }
            blackAndWhite = blackAndWhite && (color == Black || color == White);
            gray = gray && IsGray(color);
        }
    }

    Classify(result, blackAndWhite, gray);
}

void Analyse(const TPngImage& image, TColorAnalysis& result) {
    result.Type = TPngColorType::Gray1;
    result.BitDepth = 1;
    if (!IsUsable(image)) return;
    if (image.Palette != nullptr) Analyse(image, TIndexedRows{image.Palette}, result);
    else Analyse(image, TRgbRows{}, result);
}

std::size_t RowBytes(const TPngImage& image, const TColorAnalysis& analysis) {
    const std::size_t width = static_cast<std::size_t>(image.Width);
    switch (analysis.Type) {
        case TPngColorType::Rgb8: return width * 3;
        case TPngColorType::Gray8: return width;
        default: return (width * analysis.BitDepth + 7) / 8;
    }
}

// Packs samples of bitDepth < 8 into bytes, leftmost pixel in the high bits.
template <typename TRows, typename TSample>
void PackRow(const TRows& rows, const std::uint8_t* row, int width, int bitDepth,
             std::uint8_t* out, TSample sample) {
    const int first = 8 - bitDepth;
    int shift = first;
    unsigned acc = 0;
    for (int x = 0; x < width; ++x) {
        acc |= static_cast<unsigned>(sample(rows.At(row, x))) << shift;
        shift -= bitDepth;
        if (shift < 0) {
            *out++ = static_cast<std::uint8_t>(acc);
            acc = 0;
            shift = first;
        }
    }
    if (shift != first) *out = static_cast<std::uint8_t>(acc);
}

template <typename TRows>
void ConvertRow(const TRows& rows, const std::uint8_t* row, int width,
                const TColorAnalysis& analysis, std::uint8_t* out) {
    switch (analysis.Type) {
        case TPngColorType::Gray1: {
            // Eight pixels to a byte; 1 is white.
            int x = 0;
            for (; x + 8 <= width; x += 8) {
                unsigned byte = 0;
                for (int bit = 0; bit < 8; ++bit) byte = (byte << 1) | (rows.At(row, x + bit) & 1);
                *out++ = static_cast<std::uint8_t>(byte);
            }
            if (x < width) {
                unsigned byte = 0;
                int bit = 0;
                for (; x < width; ++x, ++bit) byte = (byte << 1) | (rows.At(row, x) & 1);
                *out = static_cast<std::uint8_t>(byte << (8 - bit));
            }
            break;
        }
        case TPngColorType::Palette: {
            std::uint32_t previous = rows.At(row, 0);
            int previousIndex = analysis.Index.Find(previous);
            auto lookup = [&](std::uint32_t color) {
                if (color != previous) {
                    previous = color;
                    previousIndex = analysis.Index.Find(color);
                }
                return previousIndex;
            };
            if (analysis.BitDepth == 8) {
                for (int x = 0; x < width; ++x)
                    out[x] = static_cast<std::uint8_t>(lookup(rows.At(row, x)));
            } else {
                PackRow(rows, row, width, analysis.BitDepth, out, lookup);
            }
            break;
        }
        case TPngColorType::Gray8:
            for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(rows.At(row, x));
            break;
        case TPngColorType::Rgb8:
            for (int x = 0; x < width; ++x) {
                const std::uint32_t color = rows.At(row, x);
                out[0] = static_cast<std::uint8_t>(color >> 16);
                out[1] = static_cast<std::uint8_t>(color >> 8);
                out[2] = static_cast<std::uint8_t>(color);
                out += 3;
            }
            break;
    }
}

// Where libpng's output goes and the first failure met. Plain data only: libpng leaves by
// longjmp, which must not cross anything with a destructor.
struct TPngSink {
    std::vector<std::uint8_t>* Buffer = nullptr;
    char Message[512] = {};
};

void SetMessage(TPngSink& sink, const char* text) {
    if (sink.Message[0] == '\0') std::snprintf(sink.Message, sizeof sink.Message, "%s", text);
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<TPngSink*>(png_get_error_ptr(png));
    char text[sizeof sink->Message];
    std::snprintf(text, sizeof text, "libpng: %s", message != nullptr ? message : "unknown error");
    SetMessage(*sink, text);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<TPngSink*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        sink->Buffer->insert(sink->Buffer->end(), data, data + length);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        SetMessage(*sink, "out of memory while encoding PNG");
        png_error(png, "write failed");
    }
}

void OnPngFlush(png_structp) {}

// libpng's memory, zlib's tables among it, kept by each thread for its next image: the same
// few blocks are asked for every time, and handing large blocks back and forth makes the
// allocator return pages to the system and take them back, which stalls every thread.
class TKeptBlocks {
public:
    ~TKeptBlocks() {
        for (const TBlock& b : Free) std::free(b.Memory);
    }
    void* Take(std::size_t size) {
        for (std::size_t i = 0; i < Free.size(); ++i)
            if (Free[i].Size == size) {
                void* memory = Free[i].Memory;
                Free[i] = Free.back();
                Free.pop_back();
                return Remember(memory, size);
            }
        void* memory = std::malloc(size);
        return memory ? Remember(memory, size) : nullptr;
    }
    void Give(void* memory) {
        for (std::size_t i = 0; i < Used.size(); ++i)
            if (Used[i].Memory == memory) {
                const TBlock block = Used[i];
                Used[i] = Used.back();
                Used.pop_back();
                if (Free.size() < MaxKept) {
                    Free.push_back(block);
                    return;
                }
                break;
            }
        std::free(memory);
    }

private:
    struct TBlock {
        void* Memory;
        std::size_t Size;
    };
    static constexpr std::size_t MaxKept = 16;
    void* Remember(void* memory, std::size_t size) {
        Used.push_back({memory, size});
        return memory;
    }
    std::vector<TBlock> Free;
    std::vector<TBlock> Used;
};

TKeptBlocks& Blocks() {
    thread_local TKeptBlocks blocks;
    return blocks;
}

png_voidp KeptMalloc(png_structp, png_alloc_size_t size) {
    try {
        return Blocks().Take(size);
    } catch (...) {
        return nullptr;  // libpng reports it
    }
}

void KeptFree(png_structp, png_voidp memory) {
    if (memory != nullptr) Blocks().Give(memory);
}

// One filter per kind of image instead of libpng trying all five on every row (measured in
// bench/bench_png.cpp), and the compression that suits it.
struct TCompression {
    int Filter;
    int Level;
    int Strategy;
};

TCompression CompressionFor(const TColorAnalysis& analysis) {
    switch (analysis.Type) {
        case TPngColorType::Rgb8:
            return {PNG_ALL_FILTERS, CompressionLevel, Z_FILTERED};
        case TPngColorType::Gray8:
            // Up turns a repeated row into zeros; antialiased edges gain nothing from more.
            return {PNG_FILTER_UP, CompressionLevel, Z_FILTERED};
        default:
            // 8-bit palettes as 8-bit gray; packed rows too large to deflate whole: repeated
            // rows become zeros.
            return {PNG_FILTER_UP, CompressionLevel, Z_FILTERED};
    }
}

template <typename TRows>
void WriteRows(png_structp png, const TPngImage& image, const TRows& rows,
               const TColorAnalysis& analysis, std::uint8_t* rowBuffer) {
    const std::size_t sourceBytes = static_cast<std::size_t>(image.Width) * TRows::BytesPerPixel;
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = RowOf(image, y);
        // libpng leaves the row it is given untouched, so a repeated row is converted once.
        if (y == 0 || !RepeatsRow(image, y, sourceBytes))
            ConvertRow(rows, row, image.Width, analysis, rowBuffer);
        png_write_row(png, rowBuffer);
    }
}

// Everything between setjmp and the last libpng call; on longjmp only this frame is left.
bool WriteWithLibpng(png_structp png, png_infop info, const TPngImage& image,
                     const TColorAnalysis& analysis, std::uint8_t* rowBuffer) {
    if (setjmp(png_jmpbuf(png))) return false;

    int colorType = PNG_COLOR_TYPE_GRAY;
    if (analysis.Type == TPngColorType::Palette) colorType = PNG_COLOR_TYPE_PALETTE;
    if (analysis.Type == TPngColorType::Rgb8) colorType = PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width),
                 static_cast<png_uint_32>(image.Height), analysis.BitDepth, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

    if (analysis.Type == TPngColorType::Palette) {
        std::array<png_color, MaxPaletteColors> palette{};
        const std::vector<std::uint32_t>& colors = analysis.Index.Palette();
        for (std::size_t i = 0; i < colors.size(); ++i) {
            palette[i].red = static_cast<png_byte>(colors[i] >> 16);
            palette[i].green = static_cast<png_byte>(colors[i] >> 8);
            palette[i].blue = static_cast<png_byte>(colors[i]);
        }
        png_set_PLTE(png, info, palette.data(), static_cast<int>(colors.size()));
    }

    png_set_pHYs(png, info,
                 static_cast<png_uint_32>(std::lround(image.PixelsPerInchX / 0.0254)),
                 static_cast<png_uint_32>(std::lround(image.PixelsPerInchY / 0.0254)),
                 PNG_RESOLUTION_METER);

    const TCompression compression = CompressionFor(analysis);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, compression.Filter);
    png_set_compression_level(png, compression.Level);
    png_set_compression_strategy(png, compression.Strategy);
    png_set_compression_mem_level(png, CompressionMemLevel);

    png_write_info(png, info);
    if (image.Palette != nullptr) WriteRows(png, image, TIndexedRows{image.Palette}, analysis, rowBuffer);
    else WriteRows(png, image, TRgbRows{}, analysis, rowBuffer);
    png_write_end(png, nullptr);
    return true;
}

// ---- Packed images, deflated whole

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v >> 24),
                                   static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), bytes, bytes + 4);
}

// A chunk: length, type, data, and the CRC of type and data. write(data) puts the data at
// the end of out.
template <typename TWrite>
void AppendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], TWrite&& write) {
    const std::size_t start = out.size();
    AppendBigEndian(out, 0);  // the length, known once written
    out.insert(out.end(), type, type + 4);
    write();
    const std::size_t length = out.size() - start - 8;
    for (int i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    AppendBigEndian(out, libdeflate_crc32(0, out.data() + start + 4, length + 4));
}

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per thread, made once: threads share nothing.
libdeflate_compressor* PackedCompressor() {
    thread_local std::unique_ptr<libdeflate_compressor, TCompressorDeleter> compressor(
        libdeflate_alloc_compressor(PackedLevel));
    if (!compressor) throw std::bad_alloc();
    return compressor.get();
}

bool WritesPacked(const TPngImage& image, const TColorAnalysis& analysis) {
    return analysis.BitDepth < 8 &&
           (RowBytes(image, analysis) + 1) * static_cast<std::size_t>(image.Height) <=
               MaxPackedRawBytes;
}

// The rows unfiltered, each converted once and copied where it repeats, deflated whole, in
// the chunks a PNG file needs: the header, the palette, the resolution, the data.
template <typename TRows>
void WritePacked(const TPngImage& image, const TRows& rows, const TColorAnalysis& analysis,
                 std::vector<std::uint8_t>& out) {
    const std::size_t rowBytes = RowBytes(image, analysis);
    const std::size_t line = rowBytes + 1;  // the filter byte, 0: none
    thread_local std::vector<std::uint8_t> raw;
    raw.assign(line * static_cast<std::size_t>(image.Height), 0);
    const std::size_t sourceBytes = static_cast<std::size_t>(image.Width) * TRows::BytesPerPixel;
    for (int y = 0; y < image.Height; ++y) {
        std::uint8_t* at = raw.data() + static_cast<std::size_t>(y) * line;
        if (y > 0 && RepeatsRow(image, y, sourceBytes)) std::memcpy(at + 1, at + 1 - line, rowBytes);
        else ConvertRow(rows, RowOf(image, y), image.Width, analysis, at + 1);
    }
    libdeflate_compressor* compressor = PackedCompressor();

    static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), Signature, Signature + 8);
    AppendChunk(out, "IHDR", [&] {
        AppendBigEndian(out, static_cast<std::uint32_t>(image.Width));
        AppendBigEndian(out, static_cast<std::uint32_t>(image.Height));
        const bool palette = analysis.Type == TPngColorType::Palette;
        // Bit depth, colour type (gray or palette), deflate, adaptive filtering, no interlace.
        const std::uint8_t rest[5] = {static_cast<std::uint8_t>(analysis.BitDepth),
                                      static_cast<std::uint8_t>(palette ? 3 : 0), 0, 0, 0};
        out.insert(out.end(), rest, rest + 5);
    });
    if (analysis.Type == TPngColorType::Palette)
        AppendChunk(out, "PLTE", [&] {
            for (const std::uint32_t c : analysis.Index.Palette()) {
                const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c >> 16),
                                             static_cast<std::uint8_t>(c >> 8),
                                             static_cast<std::uint8_t>(c)};
                out.insert(out.end(), rgb, rgb + 3);
            }
        });
    AppendChunk(out, "pHYs", [&] {
        AppendBigEndian(out, static_cast<std::uint32_t>(std::lround(image.PixelsPerInchX / 0.0254)));
        AppendBigEndian(out, static_cast<std::uint32_t>(std::lround(image.PixelsPerInchY / 0.0254)));
        out.push_back(1);  // per metre
    });
    AppendChunk(out, "IDAT", [&] {
        const std::size_t start = out.size();
        out.resize(start + libdeflate_zlib_compress_bound(compressor, raw.size()));
        const std::size_t n = libdeflate_zlib_compress(compressor, raw.data(), raw.size(),
                                                       out.data() + start, out.size() - start);
        if (n == 0) throw EDeviceError("cannot deflate the PNG image's rows");
        out.resize(start + n);
    });
    AppendChunk(out, "IEND", [] {});
    // A large image's rows are not kept for the next one.
    if (raw.capacity() > (std::size_t{1} << 20)) raw = {};
}

void Encode(const TPngImage& image, TPngSink& sink) {
    if (image.Width <= 0 || image.Height <= 0) throw EDeviceError("PNG image has no pixels");
    if (image.Data == nullptr && image.Rows == nullptr)
        throw EDeviceError("PNG image has no pixel data");
    if (image.Rows == nullptr && static_cast<long long>(image.Stride) < MinimumStride(image))
        throw EDeviceError("PNG image stride is shorter than a row");
    if (image.PixelsPerInchX <= 0 || image.PixelsPerInchY <= 0)
        throw EDeviceError("PNG image resolution must be positive");

    try {
        TColorAnalysis analysis;
        Analyse(image, analysis);
        if (WritesPacked(image, analysis)) {
            if (image.Palette != nullptr) WritePacked(image, TIndexedRows{image.Palette}, analysis, *sink.Buffer);
            else WritePacked(image, TRgbRows{}, analysis, *sink.Buffer);
            return;
        }
        std::vector<std::uint8_t> rowBuffer(RowBytes(image, analysis));

        png_structp png =
            png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning,
                                      nullptr, KeptMalloc, KeptFree);
        if (png == nullptr) throw EDeviceError("libpng: cannot create write structure");
        png_infop info = png_create_info_struct(png);
        if (info == nullptr) {
            png_destroy_write_struct(&png, nullptr);
            throw EDeviceError("libpng: cannot create info structure");
        }
        png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
        const bool ok = WriteWithLibpng(png, info, image, analysis, rowBuffer.data());
        png_destroy_write_struct(&png, &info);
        if (!ok)
            throw EDeviceError(sink.Message[0] != '\0' ? sink.Message : "libpng: encoding failed");
    } catch (const std::bad_alloc&) {
        throw EDeviceError("out of memory while encoding PNG");
    }
}

}  // namespace

TPngColorType ChoosePngColorType(const TPngImage& image) {
    TColorAnalysis analysis;
    Analyse(image, analysis);
    return analysis.Type;
}

void EncodePng(const TPngImage& image, std::vector<std::uint8_t>& out) {
    out.clear();
    TPngSink sink;
    sink.Buffer = &out;
    try {
        Encode(image, sink);
    } catch (...) {
        out.clear();
        throw;
    }
}

void WritePng(TByteSink& out, const TPngImage& image) {
    // Whole in memory first: libpng hands over a dozen pieces, each a system call to a file.
    std::vector<std::uint8_t> bytes;
    EncodePng(image, bytes);
    out.Write(bytes.data(), bytes.size());
}

void WritePng(const std::string& path, const TPngImage& image) {
    auto file = TOutputFile::Open(path);
    WritePng(*file, image);
    file->Commit();
}

}  // namespace barcd
