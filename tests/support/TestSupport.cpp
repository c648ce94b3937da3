/*
 * Helpers for tests that check drawn and printed output by recording it or by reading it back with
 * outside programs. RunCommand is the base: the sample database, the barcd runs, the PDF
 * rasteriser and the decoders all go through the shell with it, and file names are put through
 * ShellQuote first. The single-image decoders return one result or none. The batch decoders split
 * their paths into groups, run several processes side by side and join the results in the order of
 * the paths given. The recording class works differently: it swaps the device of the shared
 * printer canvas for as long as it lives.
 */
#include "tests/support/TestSupport.h"

#include <png.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/controls/Screen.h"
#include "platform/printer/Printer.h"

namespace barcd::test {

// Screen and Printer() are shared by the whole process, so a resolution changed by one test would
// carry over into the next if it were not put back here.
void TDefaultDisplayTest::ResetDisplay() {
    Screen.SetPixelsPerInch(96);
    Printer().SetResolution(600);
}

// Takes its page size and resolution from the printer as it is now, so a test that wants another
// resolution must set it before making the recording.
TPrinterRecording::TPrinterRecording()
    : Device(Printer().GetPageWidth(), Printer().GetPageHeight(), Printer().GetResolutionX(),
             Printer().GetResolutionY()),
      Idle(Printer().GetCanvas().GetDevice()) {
    // Idle has already taken the former device by now; swapped the other way round, it would hold
    // the recording's own device and nothing could be put back.
    Printer().GetCanvas().SetDevice(&Device);
}

// The canvas points at a member of this object, so the former device has to return before that
// member is gone. Nested recordings must therefore end in reverse order.
TPrinterRecording::~TPrinterRecording() { Printer().GetCanvas().SetDevice(Idle); }

TCanvas& TPrinterRecording::Canvas() { return Printer().GetCanvas(); }

// Copies the rectangles in the order they were drawn; operations of other kinds are dropped.
std::vector<TRecordedOp> RectsOf(const std::vector<TRecordedOp>& ops) {
    std::vector<TRecordedOp> rects;
    for (const auto& op : ops)
        if (op.Kind == TRecordedOp::TKind::Rect) rects.push_back(op);
    return rects;
}

// The left and right edges of the rectangles filled in the given colour, in drawing order, neither
// sorted nor merged. A bar drawn from 10 to 14 gives (10, 14); rectangles of no or negative width
// are left out.
std::vector<std::pair<int, int>> SpansIn(const std::vector<TRecordedOp>& ops, TColor color) {
    std::vector<std::pair<int, int>> spans;
    for (const auto& op : ops)
        if (op.Kind == TRecordedOp::TKind::Rect && op.Brush.Color == color &&
            op.Rect.Right > op.Rect.Left)
            spans.emplace_back(op.Rect.Left, op.Rect.Right);
    return spans;
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// string becomes '' and so still counts as an argument.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Always returns an empty folder: whatever an earlier call left under the same name is deleted.
// Tests that may run at the same time therefore need different names.
std::string TempDir(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(BARCD_TEST_TMP) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// Reads binary 8-bit PGM (P5, maximum 255) only. Anything else, a missing file or one with too few
// pixels gives an empty image, so callers should check the size.
TGrayImage ReadPgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    TGrayImage image;
    in >> magic >> image.Width >> image.Height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Left unread, it would
    // become the first pixel and shift all the others by one.
    in.get();
    image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height);
    in.read(image.Pixels.data(), static_cast<std::streamsize>(image.Pixels.size()));
    // A short read sets the stream's fail state, so this one test covers a bad header as well as a
    // truncated file.
    if (magic != "P5" || maxValue != 255 || !in) return {};
    return image;
}

// Uses libpng's simplified reader, which converts colour or palette images to one grey byte per
// pixel. Returns an empty image when the file cannot be opened or decoded.
TGrayImage ReadPngGray(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    // The format must be set between the two read calls, and before PNG_IMAGE_SIZE, which works
    // out the buffer size from it.
    png.format = PNG_FORMAT_GRAY;
    TGrayImage image;
    image.Width = static_cast<int>(png.width);
    image.Height = static_cast<int>(png.height);
    image.Pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) return {};
    return image;
}

std::string ExampleFile(const std::string& name) {
    return (std::filesystem::path(BARCD_SOURCE_DIR) / "examples" / name).string();
}

std::string MakeSampleDatabase(const std::string& dir) {
    namespace fs = std::filesystem;
    // The tool is found relative to the barcd binary, two levels up: for /b/src/barcd it is
    // /b/tools/barcd-make-sample-db.
    const fs::path tool =
        fs::path(BARCD_EXE).parent_path().parent_path() / "tools" / "barcd-make-sample-db";
    const std::string db = dir + "/sample.db";
    // Removes the database of an earlier run, so that the tool starts without one.
    fs::remove(db);
    TCommandResult r = RunCommand(ShellQuote(tool.string()) + " " +
                                  ShellQuote(ExampleFile("sample.sql")) + " " + ShellQuote(db));
    // A failed expectation does not stop the function: the path is returned even when the tool
    // failed, and the test goes on as failed.
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return db;
}

// Safe to call from many threads at once: each call has its own file for the error stream.
TCommandResult RunCommand(const std::string& commandLine) {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, the counter keeps the
    // threads and calls within one process apart.
    std::string errPath = std::string(BARCD_TEST_TMP) + "/stderr-" +
                          std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::filesystem::create_directories(BARCD_TEST_TMP);
    TCommandResult result;
    // The redirection is appended to the end of the line, so in a pipeline it catches the error
    // stream of the last command only.
    std::string full = commandLine + " 2>" + ShellQuote(errPath);
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 65536> buf;
    // Output is read to its end before pclose, since a child that fills the pipe would otherwise
    // wait for a reader.
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) result.Out.append(buf.data(), n);
    // Waits for the command to end, so the error file is complete when it is read below.
    int status = ::pclose(pipe);
    // Gives -1 when the shell itself was ended by a signal. A program the shell could not find
    // shows up as 127, which ReadZxingBatch relies on.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath);
    std::stringstream ss;
    ss << err.rdbuf();
    result.Err = ss.str();
    std::filesystem::remove(errPath);
    return result;
}

// The arguments go to the shell as they are, so the caller quotes file names and may add
// redirections or pipes.
TCommandResult RunBarcd(const std::string& arguments) {
    return RunCommand(ShellQuote(BARCD_EXE) + " " + arguments);
}

namespace {
// Strips the end only; leading blanks stay, and the valueOf helpers remove those themselves.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}
}  // namespace

// Gives a result only when exactly one line was printed, so an image with no symbol, with several,
// or with a line break inside the text gives none.
std::optional<TDecoded> DecodeWithZbar(const std::string& imagePath) {
    // Without --raw zbarimg prints "SYMBOLOGY:text" per symbol found.
    TCommandResult r = RunCommand("zbarimg --quiet " + ShellQuote(imagePath));
    if (r.ExitCode != 0) return std::nullopt;
    std::string line = Trim(r.Out);
    if (line.find('\n') != std::string::npos) return std::nullopt;  // more than one symbol
    // Splits at the first colon, so colons in the content survive: QR-Code:a:b gives QR-Code and
    // a:b.
    auto colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    return TDecoded{line.substr(0, colon), line.substr(colon + 1), {}, {}};
}

// Collects the labelled lines of the output into one result. A second symbol in the image would
// overwrite the fields of the first, so this suits images with a single symbol.
std::optional<TDecoded> DecodeWithZxing(const std::string& imagePath) {
    TCommandResult r = RunCommand("ZXingReader " + ShellQuote(imagePath));
    // ZXingReader 1.4 can abort on an assertion while trying downscaled copies of large
    // images; reading at full size only is then the fair test.
    if (r.ExitCode != 0 || r.Out.find("Text:") == std::string::npos)
        r = RunCommand("ZXingReader -noscale " + ShellQuote(imagePath));
    if (r.ExitCode != 0) return std::nullopt;
    TDecoded d;
    bool found = false;
    std::istringstream lines(r.Out);
    std::string line;
    auto valueOf = [](const std::string& l) {
        auto colon = l.find(':');
        std::string v = l.substr(colon + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
        return Trim(v);
    };
    while (std::getline(lines, line)) {
        if (line.rfind("Text:", 0) == 0) {
            d.Text = valueOf(line);
            // Removes one pair of quotes around the text. The length test keeps a text that is a
            // single quote character from counting as a pair.
            if (d.Text.size() >= 2 && d.Text.front() == '"' && d.Text.back() == '"')
                d.Text = d.Text.substr(1, d.Text.size() - 2);
            found = true;
        } else if (line.rfind("Format:", 0) == 0) {
            d.Symbology = valueOf(line);
        } else if (line.rfind("Identifier:", 0) == 0) {
            d.Identifier = valueOf(line);
        }
    }
    if (!found) return std::nullopt;
    return d;
}

namespace {

// Files per decoder process: few enough that the command line stays short and the batches
// spread over the processes.
constexpr std::size_t FilesPerBatch = 40;

// A quarter of the hardware threads, held between 2 and 8: 16 threads give 4, 64 give 8, and an
// unknown count, reported as 0, gives 2.
int DecoderProcesses() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 4, 2u, 8u));
}

// Cuts the list into consecutive groups without changing the order: 100 paths give groups of 40,
// 40 and 20, and an empty list gives no group at all.
std::vector<std::vector<std::string>> Batches(const std::vector<std::string>& paths) {
    std::vector<std::vector<std::string>> batches;
    for (std::size_t i = 0; i < paths.size(); i += FilesPerBatch)
        batches.emplace_back(paths.begin() + static_cast<std::ptrdiff_t>(i),
                             paths.begin() + static_cast<std::ptrdiff_t>(
                                                 std::min(paths.size(), i + FilesPerBatch)));
    return batches;
}

// Only the file names are quoted; program and options go in as written, which lets callers pass
// several words in either.
std::string CommandFor(const std::string& program, const std::string& options,
                       const std::vector<std::string>& files) {
    std::string line = program + " " + options;
    for (const auto& f : files) {
        line += ' ';
        line += ShellQuote(f);
    }
    return line;
}

std::string FirstLine(const std::string& s) { return Trim(s.substr(0, s.find('\n'))); }

// Gathers 6 bits per character and emits a byte whenever 8 or more are waiting. For QUI= the
// values 16 and 20 make 12 bits, of which the top 8 are 65 (A) and 4 stay; 8 then brings it to 10
// bits, giving 66 (B), and the last 2 bits are dropped.
std::string Base64Decode(std::string_view in) {
    static constexpr std::string_view Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : in) {
        const auto v = Alphabet.find(c);
        if (v == std::string_view::npos) continue;  // line breaks and '=' padding
        // Bits already emitted are shifted up and masked off later, so they need no clearing; at
        // most 12 bits are waiting at any time.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The value of attribute name='...' inside one tag, or empty.
std::string Attribute(std::string_view tag, std::string_view name) {
    // The leading space makes the whole name match, so that type is not found at the end of a
    // longer attribute name.
    std::string key(" ");
    key.append(name).append("='");
    const auto at = tag.find(key);
    if (at == std::string_view::npos) return {};
    const auto begin = at + key.size();
    return std::string(tag.substr(begin, tag.find('\'', begin) - begin));
}

// zbarimg --xml: one <source href='file'> per file given, in order, holding its symbols.
std::string ParseZbarXml(const std::string& xml, const std::vector<std::string>& files,
                         std::vector<std::vector<TDecoded>>& out) {
    // Each search starts where the previous file's block ended, which keeps blocks and files in
    // step even if a path is listed twice.
    std::size_t pos = 0;
    for (const std::string& file : files) {
        const std::string open = "<source href='" + file + "'>";
        const auto begin = xml.find(open, pos);
        const auto end = begin == std::string::npos ? begin : xml.find("</source>", begin);
        // The returned string is the error, empty on success. Results of the files before this one
        // are already in out.
        if (end == std::string::npos) return "zbarimg gave no result for " + file;
        std::vector<TDecoded> found;
        std::size_t at = begin;
        // A symbol starting past this file's closing tag belongs to a later file and ends the
        // loop.
        while ((at = xml.find("<symbol ", at)) != std::string::npos && at < end) {
            const auto tagEnd = xml.find('>', at);
            const std::string_view symbolTag(xml.data() + at, tagEnd - at);
            const auto dataAt = xml.find("<data", tagEnd);
            const auto dataTagEnd = xml.find('>', dataAt);
            const std::string_view dataTag(xml.data() + dataAt, dataTagEnd - dataAt);
            const auto cdata = xml.find("<![CDATA[", dataTagEnd);
            const auto cdataEnd = xml.find("]]></data>", cdata);
            // Without the last test a symbol lacking its data would borrow that of the next file.
            if (dataAt == std::string::npos || cdata == std::string::npos ||
                cdataEnd == std::string::npos || cdataEnd > end)
                return "cannot read zbarimg's symbol in " + file;
            // 9 is the length of the CDATA opening mark, which is searched for just above.
            const std::string_view raw(xml.data() + cdata + 9, cdataEnd - cdata - 9);
            TDecoded d;
            d.Symbology = Attribute(symbolTag, "type");
            d.Modifiers = Attribute(symbolTag, "modifiers");
            d.Text = Attribute(dataTag, "format") == "base64" ? Base64Decode(raw)
                                                               : std::string(raw);
            found.push_back(std::move(d));
            // Goes on after the content, so that text in a symbol that looks like a tag is not
            // taken for another symbol.
            at = cdataEnd;
        }
        // A file with no symbols still gets an empty list, so out grows by one entry per file.
        out.push_back(std::move(found));
        pos = end;
    }
    return {};
}

// Turns hex pairs separated by blanks into bytes: 41 42 gives AB. Content with control characters
// or line breaks comes through exactly.
std::string HexBytes(std::string_view hex) {
    std::string out;
    std::istringstream in{std::string(hex)};
    std::string byte;
    while (in >> byte) out += static_cast<char>(std::stoi(byte, nullptr, 16));
    return out;
}

// What ZXingReader printed for one file; complete once its last block ended, since output
// still buffered is lost when the process aborts.
struct TZxingFile {
    std::vector<TDecoded> Symbols;
    // Set by the closing line of a block or by the report of no barcode, and cleared when another
    // symbol starts.
    bool Complete = false;
};

// ZXingReader with several files: a block per symbol (or "No barcode found"), each after the
// "File:" line of its file. With one file there is no "File:" line.
std::map<std::string, TZxingFile> ParseZxingBlocks(const std::string& output,
                                                   const std::string& onlyFile = {}) {
    std::map<std::string, TZxingFile> found;
    std::istringstream lines(output);
    std::string line, file = onlyFile;
    // The symbol being filled, or null between blocks. It points into a vector that may move when
    // it grows, so it is set anew after each symbol is added.
    TDecoded* current = nullptr;
    auto valueOf = [](const std::string& l) {
        std::string v = l.substr(l.find(':') + 1);
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
        return Trim(v);
    };
    while (std::getline(lines, line)) {
        if (line.rfind("File:", 0) == 0) {
            file = valueOf(line);
            // Makes an entry for the file even if the process ends before printing anything more;
            // it then stays incomplete.
            found[file];
            current = nullptr;
        } else if (line.rfind("No barcode found", 0) == 0) {
            found[file].Complete = true;
        } else if (line.rfind("Text:", 0) == 0 || line.rfind("Bytes:", 0) == 0) {
            // Whichever of the two lines comes first opens the block; the other one then adds to
            // the same symbol.
            if (!current) {
                found[file].Symbols.emplace_back();
                found[file].Complete = false;
                current = &found[file].Symbols.back();
            }
            // Bytes holds the exact content; Text may run over several lines.
            if (line.rfind("Bytes:", 0) == 0) current->Text = HexBytes(valueOf(line));
        } else if (current && line.rfind("Format:", 0) == 0) {
            current->Symbology = valueOf(line);
        } else if (current && line.rfind("Identifier:", 0) == 0) {
            current->Identifier = valueOf(line);
        } else if (current && line.rfind("Position:", 0) == 0) {
            // Four corners as XxY.
            std::istringstream corners(valueOf(line));
            std::string corner;
            while (corners >> corner) {
                const auto x = corner.find('x');
                if (x == std::string::npos) continue;
                // Only the rows are kept: corners 10x20 110x20 110x60 10x60 give a top row of 20
                // and a bottom row of 60. A negative top row means none has been seen yet.
                const int y = std::atoi(corner.c_str() + x + 1);
                if (current->TopRow < 0 || y < current->TopRow) current->TopRow = y;
                if (y > current->BottomRow) current->BottomRow = y;
            }
        } else if (current && line.rfind("Lines:", 0) == 0) {
            current = nullptr;  // the last line of a symbol's block
            found[file].Complete = true;
        }
    }
    return found;
}

// One batch, read again from the first file not fully reported as long as the process ends
// early: ZXingReader 1.4 can abort on an assertion when it merges what it found in rotated
// or downscaled copies of an image. Such a file is read alone, at full size if need be.
std::map<std::string, TZxingFile> ReadZxingBatch(std::vector<std::string> files,
                                                 const std::string& options, std::string* error) {
    // Whatever happens to the process, each file gets an entry here unless the program could not
    // be run at all.
    std::map<std::string, TZxingFile> read;
    while (!files.empty()) {
        const TCommandResult r = RunCommand(CommandFor("ZXingReader", options, files));
        if (r.ExitCode == 127) {  // the shell found no such program
            *error = "cannot run ZXingReader: " + FirstLine(r.Err);
            return read;
        }
        auto found = ParseZxingBlocks(r.Out, files.size() == 1 ? files[0] : std::string{});
        std::vector<std::string> left;
        for (const std::string& file : files) {
            TZxingFile& f = found[file];
            // A clean exit vouches for the whole batch; after an early end only files with a
            // finished last block are taken over.
            if (r.ExitCode == 0 || f.Complete) read[file] = std::move(f);
            else left.push_back(file);
        }
        if (left.empty()) break;
        // With files A to D and an abort in C, A and B are kept, C is read alone here, and only D
        // goes into the next round.
        const std::string first = left.front();
        // Each round takes at least this one file off the list, so the loop ends even if every run
        // aborts.
        left.erase(left.begin());
        TZxingFile alone = ParseZxingBlocks(RunCommand(CommandFor(
                                                "ZXingReader", options, {first})).Out,
                                            first)[first];
        if (alone.Symbols.empty() || !alone.Complete)
            alone = ParseZxingBlocks(RunCommand(CommandFor(
                                         "ZXingReader -noscale", options, {first})).Out,
                                     first)[first];
        // Stored even when the last attempt failed too; the file then counts as read, with
        // whatever symbols were printed.
        read[first] = std::move(alone);
        files = std::move(left);
    }
    return read;
}

}  // namespace

std::vector<TCommandResult> RunCommands(const std::vector<std::string>& commandLines,
                                        int parallel) {
    std::filesystem::create_directories(BARCD_TEST_TMP);
    // Sized beforehand, so each worker writes to elements of its own and needs no lock, and
    // results stay in the order of the commands.
    std::vector<TCommandResult> results(commandLines.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < std::max(parallel, 1); ++w)
        workers.emplace_back([&] {
            // Each worker draws the next free index until none is left, so a slow command holds up
            // only its own thread.
            for (std::size_t i; (i = next++) < commandLines.size();)
                results[i] = RunCommand(commandLines[i]);
        });
    for (auto& t : workers) t.join();
    return results;
}

// Makes one grey PGM per page, page1.pgm onwards, in dir. The paths are returned in page order
// even if a page failed, which is recorded as a failed expectation.
std::vector<std::string> Rasterise(const std::string& pdf, int pages, int dpi,
                                   const std::string& dir) {
    std::vector<std::string> commands, paths;
    for (int p = 1; p <= pages; ++p) {
        const std::string stem = dir + "/page" + std::to_string(p);
        // Each page is a command of its own so that pages can run side by side; -singlefile keeps
        // pdftoppm from adding a page number to the name given.
        commands.push_back("pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile -f " +
                           std::to_string(p) + " -l " + std::to_string(p) + " " +
                           ShellQuote(pdf) + " " + ShellQuote(stem));
        paths.push_back(stem + ".pgm");
    }
    for (const auto& r : RunCommands(commands, 8)) EXPECT_EQ(r.ExitCode, 0) << r.Err;
    return paths;
}

// On success Files has one list of symbols per path, in the same order. On an error it stops at
// the failing batch, so Error must be checked before Files is used.
TBatchDecode DecodeAllWithZbar(const std::vector<std::string>& paths,
                               const std::string& options) {
    const auto batches = Batches(paths);
    std::vector<std::string> commands;
    for (const auto& b : batches)
        commands.push_back(CommandFor("zbarimg --nodbus --quiet --xml", options, b));
    const auto results = RunCommands(commands, DecoderProcesses());
    TBatchDecode decoded;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // 4: some file held no symbol, which the results show file by file.
        if (results[i].ExitCode != 0 && results[i].ExitCode != 4) {
            decoded.Error = "zbarimg failed (exit code " + std::to_string(results[i].ExitCode) +
                            "): " + FirstLine(results[i].Err);
            return decoded;
        }
        if (auto error = ParseZbarXml(results[i].Out, batches[i], decoded.Files); !error.empty()) {
            decoded.Error = error;
            return decoded;
        }
    }
    return decoded;
}

TBatchDecode DecodeAllWithZxing(const std::vector<std::string>& paths,
                                const std::string& options) {
    const auto batches = Batches(paths);
    std::vector<std::map<std::string, TZxingFile>> read(batches.size());
    std::vector<std::string> errors(batches.size());
    // A batch may take several runs, each depending on the output of the one before, so the
    // workers run whole batches here instead of passing single commands to RunCommands.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < DecoderProcesses(); ++w)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < batches.size();)
                read[i] = ReadZxingBatch(batches[i], options, &errors[i]);
        });
    for (auto& t : workers) t.join();
    TBatchDecode decoded;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        if (!errors[i].empty()) {
            decoded.Error = errors[i];
            return decoded;
        }
        // Results are keyed by path and moved out, so the paths in a batch must differ: a repeated
        // one would find its symbols already taken.
        for (const std::string& file : batches[i])
            decoded.Files.push_back(std::move(read[i][file].Symbols));
    }
    return decoded;
}

}  // namespace barcd::test
