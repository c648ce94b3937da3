/*
 * Decodes, checks and writes UTF-8, and converts between UTF-8 and other encodings through iconv.
 * NextUtf8 is the one decoder: validation, repair and character counting all step through text by
 * its Length. An encoding comes from TTextEncoding::Find, which accepts a name only after a trial
 * conversion; ToUtf8 and FromUtf8 then run Convert on handles opened at first use and kept. Both
 * fill the output even when they return false, with replacements where the input was refused.
 */
#include "platform/core/Unicode.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/core/SameText.h"

namespace barcd {

// On any failure the result is not Valid, Code holds the lead byte and Length keeps its default of
// one byte, the same one an ASCII character returns with. A loop adding Length therefore always
// moves on, and resumes at the very next byte after a bad one.
TUtf8Char NextUtf8(std::string_view text, std::size_t offset) {
    TUtf8Char c;
    if (offset >= text.size()) return c;
    const auto lead = static_cast<unsigned char>(text[offset]);
    c.Code = lead;
    if (lead < 0x80) {
        c.Valid = true;
        return c;
    }
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || offset + length > text.size()) return c;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2
    // 82 AC starts as 2, grows to 0x82, and ends as 0x20AC.
    char32_t code = lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[offset + k]);
        if ((next & 0xC0) != 0x80) return c;
        code = (code << 6) | (next & 0x3F);
    }
    constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses what has the right shape but is no character: overlong forms (E0 80 80 decodes to 0,
    // below 0x800), surrogates (ED A0 80 is U+D800) and values past U+10FFFF.
    if (code < lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return c;
    return {code, length, true};
}

void AppendUtf8(std::string& out, char32_t code) {
    // A code with no UTF-8 form is replaced, so what is appended is always valid.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = ReplacementCharacter;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The place pairs a character position counted from 1 with a byte offset counted from 0: for C3 A9
// FF it is position 2, offset 2.
std::optional<TTextPlace> FindInvalidUtf8(std::string_view text) {
    std::size_t position = 1;
    for (std::size_t i = 0; i < text.size(); ++position) {
        const TUtf8Char c = NextUtf8(text, i);
        if (!c.Valid) return TTextPlace{position, i};
        i += c.Length;
    }
    return std::nullopt;
}

std::string ValidUtf8(std::string_view text) {
    if (!FindInvalidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const TUtf8Char c = NextUtf8(text, i);
        if (c.Valid) out.append(text.substr(i, c.Length));
        else AppendUtf8(out, ReplacementCharacter);
        i += c.Length;
    }
    return out;
}

// A tab reads "\t" (U+0009), and U+00E9 reads "é" (U+00E9). Control characters are escaped so that
// the result can be printed.
std::string DescribeCharacter(char32_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
    std::string glyph;
    if (code == '\n') glyph = "\\n";
    else if (code == '\r') glyph = "\\r";
    else if (code == '\t') glyph = "\\t";
    else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
        glyph = escaped;
    } else {
        AppendUtf8(glyph, code);
    }
    return "\"" + glyph + "\" (" + hex + ")";
}

// ---- encodings

namespace {

// Owns one iconv descriptor. Copying is forbidden because two owners would close it twice; a
// failed open leaves the -1 value, which must not be closed.
struct TIconv {
    iconv_t Handle = reinterpret_cast<iconv_t>(-1);
    TIconv(const char* to, const char* from) : Handle(iconv_open(to, from)) {}
    ~TIconv() {
        if (Ok()) iconv_close(Handle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;
    bool Ok() const { return Handle != reinterpret_cast<iconv_t>(-1); }
};

// The names people write for the common ones, as iconv knows them.
std::string IconvNameOf(std::string_view name) {
    // Find compares the result with exactly "UTF-8" to choose the path without iconv, so each
    // spelling of it must map to that. Unlisted names pass through unchanged.
    for (const auto* utf8 : {"utf-8", "utf8"})
        if (SameText(name, utf8)) return "UTF-8";
    for (const auto* cp : {"windows-1252", "cp1252", "win-1252"})
        if (SameText(name, cp)) return "WINDOWS-1252";
    for (const auto* latin : {"latin1", "latin-1", "iso-8859-1", "iso8859-1"})
        if (SameText(name, latin)) return "ISO-8859-1";
    return std::string(name);
}

// Converts all of in; a byte (or character) the conversion refuses is replaced and counted.
// Returns the offset in `in` of the first one refused, or npos.
// A refused UTF-8 character is skipped whole; in other encodings a byte at a time.
std::size_t Convert(iconv_t cd, std::string_view in, std::string& out, std::string_view replacement,
                    bool fromUtf8 = false) {
    out.clear();
    out.reserve(in.size());
    // The handle is reused between calls, so shift state left by an earlier text is cleared first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::size_t firstBad = std::string_view::npos;
    char* from = const_cast<char*>(in.data());
    std::size_t fromLeft = in.size();
    char buffer[16384];
    while (fromLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &from, &fromLeft, &to, &toLeft);
        out.append(buffer, sizeof buffer - toLeft);
        if (rc != static_cast<std::size_t>(-1)) break;
        // The buffer is full but already saved, and iconv has advanced from, so the next round
        // carries on from there.
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end: one unit refused.
        if (firstBad == std::string_view::npos)
            firstBad = static_cast<std::size_t>(from - in.data());
        out += replacement;
        const std::size_t offset = static_cast<std::size_t>(from - in.data());
        // U+20AC refused by a Latin-1 target skips three bytes and leaves one replacement;
        // skipping one byte would have the other two refused as well.
        const std::size_t skip =
            std::min<std::size_t>(fromLeft, fromUtf8 ? NextUtf8(in, offset).Length : 1);
        from += skip;
        fromLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &to, &toLeft);  // any shift back to the initial state
    out.append(buffer, sizeof buffer - toLeft);
    return firstBad;
}

// UTF-8 to UTF-8: the text as it is, or with U+FFFD for what is not UTF-8, and where.
bool CheckedUtf8(std::string_view text, std::string& out, TTextPlace* bad) {
    const auto place = FindInvalidUtf8(text);
    out = place ? ValidUtf8(text) : std::string(text);
    if (place && bad) *bad = *place;
    return !place;
}

std::size_t CharactersIn(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) i += NextUtf8(utf8, i).Length;
    return n;
}

}  // namespace

// Decode leads to UTF-8 and Encode away from it, both opened for the same encoding name.
struct TTextEncoding::THandles {
    THandles(const std::string& name) : Decode("UTF-8", name.c_str()), Encode(name.c_str(), "UTF-8") {}
    TIconv Decode;
    TIconv Encode;
};

TTextEncoding::TTextEncoding() = default;

// Handles are not copied: the copy opens its own at its first conversion, so no two objects share
// a descriptor or its state.
TTextEncoding::TTextEncoding(const TTextEncoding& other)
    : GivenName(other.GivenName), IconvName(other.IconvName), Utf8(other.Utf8) {}

TTextEncoding& TTextEncoding::operator=(const TTextEncoding& other) {
    if (this != &other) {
        GivenName = other.GivenName;
        IconvName = other.IconvName;
        Utf8 = other.Utf8;
        // The old handles belong to the previous encoding name.
        Handles.reset();
    }
    return *this;
}

TTextEncoding::~TTextEncoding() = default;

std::optional<TTextEncoding> TTextEncoding::Find(std::string_view name) {
    TTextEncoding e;
    e.GivenName = std::string(name);
    e.IconvName = IconvNameOf(name);
    e.Utf8 = e.IconvName == "UTF-8";
    if (e.Utf8) return e;
    // iconv implementations read a slash as the start of a suffix such as //TRANSLIT or //IGNORE,
    // which changes how refused characters are treated.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    TIconv probe("UTF-8", e.IconvName.c_str());
    if (!probe.Ok()) return std::nullopt;
    // ASCII must come through as itself, or the file's structure would be read wrong.
    std::string ascii;
    for (int c = 1; c < 0x80; ++c) ascii += static_cast<char>(c);
    std::string out;
    // UTF-16, for one, fails here, since it reads the ASCII bytes in pairs. NUL is not part of the
    // trial.
    if (Convert(probe.Handle, ascii, out, "?") != std::string_view::npos || out != ascii)
        return std::nullopt;
    return e;
}

bool TTextEncoding::ToUtf8(std::string_view bytes, std::string& out, TTextPlace* bad) const {
    if (Utf8) return CheckedUtf8(bytes, out, bad);
    if (!Handles) Handles = std::make_unique<THandles>(IconvName);
    std::string replacement;
    AppendUtf8(replacement, ReplacementCharacter);
    const std::size_t at = Convert(Handles->Decode.Handle, bytes, out, replacement);
    if (at == std::string_view::npos) return true;
    if (bad) {
        // Where it stands in the text: the characters converted before it, plus one.
        std::string before;
        // The offset counts source bytes, which need not match characters, so the accepted part is
        // converted again and counted as UTF-8.
        Convert(Handles->Decode.Handle, bytes.substr(0, at), before, replacement);
        *bad = {CharactersIn(before) + 1, at};
    }
    return false;
}

bool TTextEncoding::FromUtf8(std::string_view utf8, std::string& out, TTextPlace* bad) const {
    if (Utf8) return CheckedUtf8(utf8, out, bad);
    if (!Handles) Handles = std::make_unique<THandles>(IconvName);
    // The replacement is appended as raw bytes of the target encoding; "?" is among the ASCII
    // characters Find tested.
    const std::size_t at = Convert(Handles->Encode.Handle, utf8, out, "?", true);
    if (at == std::string_view::npos) return true;
    // The input is already UTF-8, so its characters are counted directly, without a second
    // conversion.
    if (bad) *bad = {CharactersIn(utf8.substr(0, at)) + 1, at};
    return false;
}

}  // namespace barcd
