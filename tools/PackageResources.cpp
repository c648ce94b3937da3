// barcd-package-resources: the package's resources from their files, as C++ arrays for the
// start-up unit to include.
//   barcd-package-resources -o OUT.inc --description TEXT.txt [--bitmap NAME FILE.bmp]...
//                           [--version VERSION.txt]
// --description  UTF-8 text (one line; a final line break is dropped): the package's
//                description and the RCDATA resource DESCRIPTION, UTF-16LE ending in NUL.
// --bitmap       a BMP file: the BITMAP resource NAME, the file without its 14-byte header.
// --version      "Key = value" lines ('#' starts a comment): FileVersion and ProductVersion
//                (four numbers), Language and CodePage (numbers, 0x for hex) and any other
//                key as a text of the string table, in the file's order. Becomes the VERSION
//                resource "1", laid out as platform/package/Resources.h describes.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Error.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

// An input file that cannot be turned into a resource.
struct EInput : barcd::EError {
    // The message has to name the file or option itself, since main puts only the program's name
    // before it. Thrown while arguments are read it leads to the usage text and code 2, later to
    // code 1.
    explicit EInput(const std::string& message) : EError(barcd::TErrorKind::File, message) {}
};

// Reads in binary mode, so sizes and offsets match the file on disk. An empty file gives an empty
// vector, not an error.
TBytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EInput(path + ": cannot be read");
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

// UTF-8 to UTF-16 code units; what is not UTF-8 is refused.
std::vector<std::uint16_t> Utf16(const std::string& s, const std::string& where) {
    // Each pass decodes one character and steps over its bytes. C3 A9 gives 0x03, then (0x03 << 6)
    // | 0x29 = 0xE9, one unit.
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a character, such as a stray continuation byte.
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence cut off by the end of the string is refused here, before s[i + k] is read.
        // For a single byte the added 1 keeps the test from ever failing.
        if (more < 0 || i + more >= s.size() + (more == 0))
            throw EInput(where + ": not UTF-8 at byte " + std::to_string(i + 1));
        std::uint32_t code = more == 0 ? c : c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) throw EInput(where + ": not UTF-8 at byte " + std::to_string(i + k + 1));
            code = (code << 6) | (d & 0x3F);
        }
        // Surrogate values are refused as characters because UTF-16 keeps them for the pairs made
        // below.
        if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            throw EInput(where + ": not UTF-8 at byte " + std::to_string(i + 1));
        // Beyond 16 bits the value becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
        // top ten bits give 0xD83D and low ten bits 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(std::uint16_t(0xD800 + (code >> 10)));
            out.push_back(std::uint16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(std::uint16_t(code));
        }
        i += more + 1;
    }
    return out;
}

// Low byte first whatever the host's byte order; bits above the sixteenth are dropped. 0xFEEF04BD
// through Put32 comes out as BD 04 EF FE.
void Put16(TBytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Put32(TBytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Pads relative to the start of the buffer, so the version tree has to begin at offset 0 for its
// blocks to be aligned within the resource.
void Align4(TBytes& b) {
    while (b.size() % 4) b.push_back(0);
}
// The closing NUL is written even for an empty text, so a length that counts it is text.size() +
// 1.
void PutText(TBytes& b, const std::vector<std::uint16_t>& text) {
    for (std::uint16_t u : text) Put16(b, u);
    Put16(b, 0);
}

// One block of a version-information tree: header, key, value, children; its length is
// filled in once the children are written.
struct TBlockWriter {
    // Declared before Start because members are initialised in this order: the padding must be in
    // place before Start is taken, so that it belongs to no block but the enclosing one.
    TBytes& B;
    std::size_t Start;
    // The caller writes the value after construction and must make it match valueLength, which
    // counts bytes for binary values (type 0) and UTF-16 units for texts (type 1). The first 16
    // bits are a placeholder for the length.
    TBlockWriter(TBytes& b, const std::string& key, std::uint16_t type, std::uint16_t valueLength)
        : B((Align4(b), b)), Start(b.size()) {
        Put16(B, 0);
        Put16(B, valueLength);
        Put16(B, type);
        PutText(B, Utf16(key, "version key"));
        Align4(B);
    }
    // Scope sets the nesting: blocks opened later are destroyed first, so a parent's length covers
    // its finished children. Padding that a following sibling adds is not counted in this block.
    ~TBlockWriter() {
        const std::size_t length = B.size() - Start;
        B[Start] = std::uint8_t(length);
        B[Start + 1] = std::uint8_t(length >> 8);
    }
};

struct TVersion {
    std::uint16_t Parts[4] = {};
};

TVersion ParseVersion(const std::string& text, const std::string& where) {
    TVersion v;
    std::istringstream in(text);
    for (int i = 0; i < 4; ++i) {
        unsigned long n = 0;
        if (!(in >> n) || n > 0xFFFF || (i < 3 && in.get() != '.'))
            throw EInput(where + ": \"" + text + "\" is not four numbers such as 1.0.0.0");
        v.Parts[i] = std::uint16_t(n);
    }
    if (in.peek() != EOF) throw EInput(where + ": \"" + text + "\" is not four numbers such as 1.0.0.0");
    return v;
}

// Dropping '\r' lets files with CRLF line ends parse alike. A blank string returns early, as
// substr would throw for a start of npos.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Reads all lines first and builds the tree only once the four required keys are known. If a key
// is repeated, its last number counts, while repeated texts are all kept.
TBytes VersionResource(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw EInput(path + ": cannot be read");
    std::vector<std::pair<std::string, std::string>> strings;
    TVersion file, product;
    bool haveFile = false, haveProduct = false;
    long language = -1, codePage = -1;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        // A '#' cuts the line wherever it stands, so a value cannot contain one. A value may
        // contain '=', since the split is at the first.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) throw EInput(where + ": not \"Key = value\"");
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "Language" || key == "CodePage") {
            std::size_t used = 0;
            long n = -1;
            try {
                // Base 0 reads 0x409 as 1033 and a number with a leading zero as octal. When stol
                // throws, n stays -1 and the range check below reports it.
                n = std::stol(value, &used, 0);
            } catch (const std::exception&) {
            }
            if (used != value.size() || n < 0 || n > 0xFFFF)
                throw EInput(where + ": " + key + " must be a number from 0 to 0xFFFF");
            (key == "Language" ? language : codePage) = n;
            continue;
        }
        // Both version keys also fall through to the string table, so each appears as numbers and
        // as text; Language and CodePage do not.
        if (key == "FileVersion") file = ParseVersion(value, where), haveFile = true;
        if (key == "ProductVersion") product = ParseVersion(value, where), haveProduct = true;
        strings.emplace_back(key, value);
    }
    if (!haveFile || !haveProduct || language < 0 || codePage < 0)
        throw EInput(path + ": FileVersion, ProductVersion, Language and CodePage are all needed");

    TBytes b;
    {
        // The 52 bytes are the thirteen 32-bit values that follow; adding or removing one means
        // changing this number.
        TBlockWriter root(b, "VS_VERSION_INFO", 0, 52);
        Put32(b, 0xFEEF04BD);                                   // signature
        Put32(b, 0x00010000);                                   // structure version 1.0
        Put32(b, (std::uint32_t(file.Parts[0]) << 16) | file.Parts[1]);
        Put32(b, (std::uint32_t(file.Parts[2]) << 16) | file.Parts[3]);
        Put32(b, (std::uint32_t(product.Parts[0]) << 16) | product.Parts[1]);
        Put32(b, (std::uint32_t(product.Parts[2]) << 16) | product.Parts[3]);
        Put32(b, 0x3F);  // flags mask
        Put32(b, 0);     // flags: none (no debug, pre-release, patched, private or special build)
        Put32(b, 0);     // operating system: not named
        Put32(b, 2);     // file type: a dynamic library
        Put32(b, 0);     // subtype
        Put32(b, 0);     // date, high
        Put32(b, 0);     // date, low
        {
            TBlockWriter info(b, "StringFileInfo", 1, 0);
            // Eight hex digits and a NUL fit exactly because both numbers were limited to 0xFFFF.
            // Language 0x409 with code page 1200 gives "040904B0", the same pair that Translation
            // holds as numbers.
            char table[9];
            std::snprintf(table, sizeof table, "%04lX%04lX", language, codePage);
            TBlockWriter stringTable(b, table, 1, 0);
            for (const auto& [key, value] : strings) {
                const auto text = Utf16(value, path + ": " + key);
                TBlockWriter s(b, key, 1, std::uint16_t(text.size() + 1));
                PutText(b, text);
            }
        }
        {
            TBlockWriter info(b, "VarFileInfo", 1, 0);
            TBlockWriter var(b, "Translation", 0, 4);
            Put16(b, std::uint32_t(language));
            Put16(b, std::uint32_t(codePage));
        }
    }
    return b;
}

// Checks the signature and the stored size before dropping the file header, so a truncated file is
// refused. A file of 406 bytes yields 392, starting at the bitmap's information header.
TBytes BitmapResource(const std::string& path) {
    TBytes file = ReadFile(path);
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M')
        throw EInput(path + ": not a BMP file");
    // The size is stored low byte first; the top byte is widened to unsigned before the shift so
    // that it cannot run into the sign bit of int.
    const std::uint32_t size = file[2] | (file[3] << 8) | (file[4] << 16) | (std::uint32_t(file[5]) << 24);
    if (size != file.size())
        throw EInput(path + ": the header says " + std::to_string(size) + " bytes, the file has " +
                     std::to_string(file.size()));
    return TBytes(file.begin() + 14, file.end());
}

// Makes a C++ literal of plain ASCII. Octal escapes end after three digits, so a digit following
// an escaped byte is not absorbed, as it could be after a hex escape.
std::string CString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c >= 0x20 && c < 0x7F) out += char(c);
        else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

// The bytes must not be empty, as C++ has no zero-length arrays. The callers keep to this: the
// description has at least its NUL, and a bitmap at least 40 bytes.
void WriteArray(std::ostream& out, const std::string& name, const TBytes& bytes) {
    out << "constexpr unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n   ";
        char hex[8];
        std::snprintf(hex, sizeof hex, " 0x%02X,", bytes[i]);
        out << hex;
    }
    out << "\n};\n";
}

int Usage() {
    std::cerr << "usage: barcd-package-resources -o OUT.inc --description TEXT.txt "
                 "[--bitmap NAME FILE.bmp]... [--version VERSION.txt]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, description;
    std::vector<std::pair<std::string, std::string>> bitmaps;
    std::string version;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances the loop's own i, so the value taken is not read again as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw EInput(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "-o") output = next();
            else if (a == "--description") description = next();
            else if (a == "--version") version = next();
            else if (a == "--bitmap") {
                // The name is taken in a statement of its own because the order in which function
                // arguments are evaluated is not fixed; two next() calls in one call could swap
                // name and path.
                std::string name = next();
                bitmaps.emplace_back(name, next());
            } else return Usage();
        } catch (const EInput& e) {
            std::cerr << "barcd-package-resources: " << e.what() << "\n";
            return Usage();
        }
    }
    if (output.empty() || description.empty()) return Usage();
    try {
        TBytes text = ReadFile(description);
        // Line breaks at the end are stripped, however many; one that remains is inside the text
        // and is refused. An empty description is accepted.
        std::string line(text.begin(), text.end());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.find('\n') != std::string::npos)
            throw EInput(description + ": the description is one line");
        TBytes utf16;
        PutText(utf16, Utf16(line, description));
        // The whole output is gathered in memory, so an input that fails leaves the existing
        // output file untouched.
        std::ostringstream out;
        out << "// Made by barcd-package-resources from Barreg4/resources/; not to be edited.\n";
        out << "constexpr char PackageDescription[] = " << CString(line) << ";\n";
        std::vector<std::string> entries;
        int n = 0;
        // Writes the array at once and keeps its table row for later, since the table must come
        // after the arrays it names. Numbering starts at 1, so DESCRIPTION is Resource1.
        auto add = [&](const std::string& type, const std::string& name, const TBytes& bytes) {
            const std::string array = "Resource" + std::to_string(++n);
            WriteArray(out, array, bytes);
            entries.push_back("    {" + CString(type) + ", " + CString(name) + ", " + array +
                              ", sizeof " + array + "},\n");
        };
        add("RCDATA", "DESCRIPTION", utf16);
        for (const auto& [name, path] : bitmaps) add("BITMAP", name, BitmapResource(path));
        if (!version.empty()) add("VERSION", "1", VersionResource(version));
        out << "constexpr TPackageResourceEntry PackageResources[] = {\n";
        for (const auto& e : entries) out << e;
        out << "};\n";

        // The text goes to a neighbouring file and is renamed once flushed, so a failed write does
        // not leave a partial file under the output's name. The inner block closes the stream
        // before the rename.
        const std::string temporary = output + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file << out.str();
            if (!file.flush()) throw EInput(temporary + ": cannot be written");
        }
        if (std::rename(temporary.c_str(), output.c_str()) != 0)
            throw EInput(output + ": cannot be written");
    } catch (const EInput& e) {
        std::cerr << "barcd-package-resources: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
