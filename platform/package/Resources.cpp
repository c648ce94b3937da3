/*
 * Turns the raw bytes of a package's resources into UTF-8 text, an indexed bitmap or version
 * information, and throws EPackageError when the bytes do not fit together. Numbers are read byte
 * by byte, low byte first, at offsets the callers have checked against the buffer. Version
 * information is walked as nested blocks: ReadBlock checks one block against its parent's end,
 * Children lists the blocks inside it, and ReadVersionResource picks out what it needs by key.
 */
#include "platform/package/Resources.h"

#include <cstdio>

namespace barcd {

namespace {

// Makes no bounds check of its own: at + 1 must lie inside b. The bytes 09 04 give 0x0409,
// whatever the host's byte order.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(U16(b, at)) | (std::uint32_t(U16(b, at + 2)) << 16);
}

// Picks the shortest form for c: U+20AC is below 0x10000 and becomes the three bytes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// count UTF-16 units from at (or up to a NUL when count is npos), as UTF-8.
std::string Utf16(std::span<const std::uint8_t> b, std::size_t at, std::size_t count,
                  const char* what) {
    std::string out;
    // The second condition keeps both bytes of a unit inside the buffer, so a count that is too
    // large ends the text early instead of reading past it.
    for (std::size_t i = 0; i < count && at + 2 * i + 1 < b.size(); ++i) {
        std::uint32_t c = U16(b, at + 2 * i);
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00) {
            const std::size_t next = at + 2 * (i + 1);
            // A high surrogate at the end of the buffer gets 0 as its partner, which the range
            // check below refuses.
            const std::uint32_t low = next + 1 < b.size() ? U16(b, next) : 0;
            if (low < 0xDC00 || low >= 0xE000)
                throw EPackageError(std::string(what) + ": a lone high surrogate at unit " +
                                    std::to_string(i + 1));
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra ++i skips the low half, which would otherwise be refused as a
            // lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            throw EPackageError(std::string(what) + ": a lone low surrogate at unit " +
                                std::to_string(i + 1));
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// One checked block. Its positions count from the start of the whole buffer, not of the block, and
// so does the padding to 32 bits.
struct TBlock {
    std::size_t Start = 0;
    std::size_t End = 0;     // past its last byte
    std::uint16_t ValueLength = 0;
    std::uint16_t Type = 0;
    std::string Key;
    std::size_t Value = 0;     // where the value starts
    std::size_t Children = 0;  // where the first child starts
};

[[noreturn]] void BadVersion(const std::string& why) {
    throw EPackageError("version information: " + why);
}

// Reads the block at at, which must end by limit, its parent's end. The six bytes of lengths and
// type are checked before they are read, and a length below 6 is refused, so a walk over siblings
// moves forward with each block.
TBlock ReadBlock(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
    if (at + 6 > limit) BadVersion("a block runs past its parent");
    TBlock k;
    k.Start = at;
    const std::uint16_t length = U16(b, at);
    k.ValueLength = U16(b, at + 2);
    k.Type = U16(b, at + 4);
    if (length < 6 || at + length > limit) BadVersion("a block of " + std::to_string(length) +
                                                      " bytes runs past its parent");
    k.End = at + length;
    std::size_t p = at + 6;
    // Looks for the key's NUL inside the block, so that a key without one cannot run on into the
    // next block.
    while (true) {
        if (p + 2 > k.End) BadVersion("a key without its end");
        if (U16(b, p) == 0) break;
        p += 2;
    }
    k.Key = Utf16(b, at + 6, (p - at - 6) / 2, "version information key");
    k.Value = Align4(p + 2);
    // A text counts its value in characters: a ValueLength of 8 is 16 bytes with type 1, but 8
    // bytes with type 0.
    const std::size_t valueBytes = k.Type == 1 ? std::size_t(k.ValueLength) * 2 : k.ValueLength;
    if (k.Value + valueBytes > k.End) BadVersion(k.Key + ": its value runs past the block");
    // For a block without children this may lie past End; the loop in Children then finds none.
    k.Children = Align4(k.Value + valueBytes);
    return k;
}

std::vector<TBlock> Children(std::span<const std::uint8_t> b, const TBlock& parent) {
    std::vector<TBlock> out;
    // Fewer than six bytes left cannot hold a block and are passed over as padding.
    for (std::size_t p = parent.Children; p + 6 <= parent.End;) {
        out.push_back(ReadBlock(b, p, parent.End));
        p = Align4(out.back().End);
    }
    return out;
}

}  // namespace

std::string Utf16ResourceText(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 2) throw EPackageError("UTF-16 text of an odd number of bytes");
    return Utf16(bytes, 0, bytes.size() / 2, "UTF-16 text");
}

// Checks the header, then that the colour table and all rows fit, and only then allocates and
// reads pixels.
TResourceBitmap ReadBitmapResource(std::span<const std::uint8_t> b) {
    auto bad = [](const std::string& why) { return EPackageError("bitmap: " + why); };
    if (b.size() < 40) throw bad("shorter than its header");
    const std::uint32_t headerSize = U32(b, 0);
    if (headerSize < 40 || headerSize > b.size()) throw bad("a header of " + std::to_string(headerSize) + " bytes");
    const auto width = std::int32_t(U32(b, 4));
    const auto height = std::int32_t(U32(b, 8));
    const std::uint16_t planes = U16(b, 12);
    const std::uint16_t bits = U16(b, 14);
    const std::uint32_t compression = U32(b, 16);
    std::uint32_t colours = U32(b, 32);
    // The limits are tested before the height is negated and before sizes are multiplied, which
    // keeps both from overflowing.
    if (width <= 0 || height == 0 || width > 65535 || height > 65535 || height < -65535)
        throw bad(std::to_string(width) + " x " + std::to_string(height) + " pixels");
    if (planes != 1) throw bad(std::to_string(planes) + " planes");
    if (bits != 1 && bits != 4 && bits != 8)
        throw bad(std::to_string(bits) + " bits per pixel; only 1, 4 and 8 are read");
    if (compression != 0) throw bad("compressed");
    // Zero stands for a full table: 16 colours at 4 bits per pixel.
    if (colours == 0) colours = 1u << bits;
    if (colours > (1u << bits))
        throw bad(std::to_string(colours) + " colours for " + std::to_string(bits) + " bits per pixel");

    TResourceBitmap bmp;
    bmp.Width = width;
    bmp.Height = height < 0 ? -height : height;
    bmp.BitCount = bits;
    const std::size_t table = headerSize;
    // Rows are padded to 32 bits: 10 pixels of 1 bit take 4 bytes, 33 take 8.
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    const std::size_t pixels = table + std::size_t(colours) * 4;
    if (pixels + stride * std::size_t(bmp.Height) > b.size()) throw bad("its pixels are cut short");
    for (std::uint32_t i = 0; i < colours; ++i)  // blue, green, red, unused
        bmp.Colours.push_back(RGBColor(b[table + 4 * i + 2], b[table + 4 * i + 1], b[table + 4 * i]));
    bmp.Indices.resize(std::size_t(bmp.Width) * bmp.Height);
    for (int y = 0; y < bmp.Height; ++y) {
        // Rows are stored bottom row first unless the height is negative.
        const std::size_t row = pixels + stride * std::size_t(height < 0 ? y : bmp.Height - 1 - y);
        for (int x = 0; x < bmp.Width; ++x) {
            const std::size_t bit = std::size_t(x) * bits;
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1
            // by 0, both from the same byte.
            const int shift = 8 - bits - int(bit % 8);
            const std::uint8_t index = (b[row + bit / 8] >> shift) & ((1 << bits) - 1);
            // The table may be shorter than the bit depth allows. Refusing such an index here lets
            // PixelAt look up Colours without a check.
            if (index >= colours)
                throw bad("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") has colour " + std::to_string(index) + " of " + std::to_string(colours));
            bmp.Indices[std::size_t(y) * bmp.Width + x] = index;
        }
    }
    return bmp;
}

std::string TVersionResource::String(const std::string& key) const {
    for (const auto& [k, v] : Strings)
        if (k == key) return v;
    return "";
}

TVersionResource ReadVersionResource(std::span<const std::uint8_t> b) {
    const TBlock root = ReadBlock(b, 0, b.size());
    if (root.Key != "VS_VERSION_INFO") BadVersion("the root is \"" + root.Key + "\", not VS_VERSION_INFO");
    // 52 bytes are the 13 words of fixed information; the reads below rely on them being there.
    if (root.ValueLength < 52) BadVersion("no fixed information");
    const std::size_t f = root.Value;
    if (U32(b, f) != 0xFEEF04BD) BadVersion("the fixed information's signature is wrong");
    TVersionResource v;
    // Each version is two 32-bit words, the high one first, but within a word the low half comes
    // first. The bytes 02 00 01 00 at f + 8 therefore mean 1.2, and f + 10 is read before f + 8.
    v.FileVersion = {U16(b, f + 10), U16(b, f + 8), U16(b, f + 14), U16(b, f + 12)};
    v.ProductVersion = {U16(b, f + 18), U16(b, f + 16), U16(b, f + 22), U16(b, f + 20)};
    bool translated = false;
    for (const TBlock& child : Children(b, root)) {
        if (child.Key == "StringFileInfo") {
            for (const TBlock& table : Children(b, child)) {
                if (!v.StringTable.empty()) continue;  // the first language's
                v.StringTable = table.Key;
                for (const TBlock& s : Children(b, table))
                    v.Strings.emplace_back(s.Key, Utf16(b, s.Value, s.ValueLength, s.Key.c_str()));
            }
        } else if (child.Key == "VarFileInfo") {
            // Only the first pair of the first usable Translation counts; later ones are passed
            // over.
            for (const TBlock& var : Children(b, child))
                if (var.Key == "Translation" && var.ValueLength >= 4 && !translated) {
                    v.Language = U16(b, var.Value);
                    v.CodePage = U16(b, var.Value + 2);
                    translated = true;
                }
        }
    }
    // Without a Translation the table's key serves: "040904E4" gives language 0x0409 and code page
    // 0x04E4, which is 1252.
    if (!translated && v.StringTable.size() == 8) {
        unsigned language = 0, codePage = 0;
        if (std::sscanf(v.StringTable.c_str(), "%4x%4x", &language, &codePage) == 2) {
            v.Language = std::uint16_t(language);
            v.CodePage = std::uint16_t(codePage);
        }
    }
    return v;
}

std::string VersionText(const std::array<std::uint16_t, 4>& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

}  // namespace barcd
