/*
 * Runs ippeveprinter as a real IPP printer for the tests and reads back what it received. A
 * TTestPrinter makes sure the system services run, creates its own directory, and starts the
 * printer on a free port; its spool directory, its log and IPP requests then show the outcome.
 * ReadPwgRaster turns a printed raster document into grey images, and TBackgroundRun runs another
 * program beside the test. In both process classes a positive Pid means a child not yet reaped,
 * and it is set to -1 once reaped so that no signal reaches a stranger's process.
 */
#include "tests/support/TestPrinters.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the spawn calls so that the children inherit this process's environment; POSIX leaves
// its declaration to the program.
extern char** environ;

namespace barcd::test {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The script that starts and stops the system services, and this process's holder of them.
std::string ServicesScript() {
    return (fs::path(BARCD_SOURCE_DIR) / "tests" / "support" / "print-services.sh").string();
}
// The process id in the name keeps test programs that run side by side from sharing a holder.
std::string ServicesHolder() {
    return std::string(BARCD_TEST_TMP) + "/print-services-" + std::to_string(::getpid());
}

void StopServices() {
    std::system((ShellQuote(ServicesScript()) + " stop " + ShellQuote(ServicesHolder())).c_str());
}

// Once per process: D-Bus and avahi-daemon running, or the reason they are not.
const std::string& ServicesProblem() {
    // The outcome is kept for the life of the process: after a failed start, later printers get
    // the same reason at once and the script is not run again.
    static std::once_flag once;
    static std::string problem;
    std::call_once(once, [] {
        fs::create_directories(BARCD_TEST_TMP);
        const TCommandResult r = RunCommand(ShellQuote(ServicesScript()) + " start " +
                                            ShellQuote(ServicesHolder()));
        // An empty string means success to the callers, so a script that fails without a message
        // still needs a text here.
        if (r.ExitCode != 0) problem = r.Err.empty() ? "print-services.sh failed" : r.Err;
        // Registered whether or not the start succeeded, so services that came up before a failure
        // are stopped as well.
        std::atexit(StopServices);
    });
    return problem;
}

// A raster label printer: 203 dpi, 4 x 6 inch media without margins; its raster types follow.
constexpr const char* LabelMedia = R"({
  MEMBER collection media-size { MEMBER integer x-dimension 10160 MEMBER integer y-dimension 15240 }
  MEMBER keyword media-size-name na_index-4x6_4x6in
  MEMBER integer media-bottom-margin 0
  MEMBER integer media-left-margin 0
  MEMBER integer media-right-margin 0
  MEMBER integer media-top-margin 0
}
)";
constexpr const char* LabelAttributes = R"(ATTR resolution printer-resolution-supported 203dpi
ATTR resolution printer-resolution-default 203dpi
ATTR resolution pwg-raster-document-resolution-supported 203dpi
ATTR keyword media-supported na_index-4x6_4x6in
ATTR keyword media-default na_index-4x6_4x6in
ATTR keyword media-ready na_index-4x6_4x6in
ATTR keyword print-color-mode-supported monochrome
ATTR keyword print-color-mode-default monochrome
)";

// Holds one connection and closes it at the end of the scope. Http is null when connecting failed,
// which callers check before use. It must not be copied, since both copies would close the same
// connection.
struct THttp {
    http_t* Http = nullptr;
    explicit THttp(int port, int timeoutMs) {
        Http = httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                            1, timeoutMs, nullptr);
    }
    ~THttp() {
        if (Http) httpClose(Http);
    }
};

}  // namespace

// Binding to port 0 lets the system pick a free port, which getsockname then reads back. The
// socket is closed again so the printer can bind the port itself, which means nothing reserves it
// in between. The result is 0 if no port could be had.
int UnusedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t size = sizeof addr;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    ::close(s);
    return port;
}

TTestPrinter::TTestPrinter(TTestPrinterKind kind, const std::string& command,
                           const std::string& rasterTypes)
    : Kind(kind), Command(command), RasterTypes(rasterTypes) {
    const std::string& services = ServicesProblem();
    // Failures are recorded and not thrown, so the test goes on with an object that has no printer
    // behind it.
    if (!services.empty()) {
        ADD_FAILURE() << "no test printer: " << services;
        return;
    }
    static std::atomic<int> count{0};
    // The process id separates test programs, the counter the printers within one program.
    Dir = TempDir("printer-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    Spool = Dir + "/spool";
    fs::create_directories(Spool);
    std::string why;
    // Another program may take the port between choosing it and the printer listening.
    for (int attempt = 0; attempt < 3; ++attempt) {
        PortNumber = UnusedPort();
        if (Start(&why)) return;
    }
    ADD_FAILURE() << "the test printer did not start: " << why;
}

void TTestPrinter::RestartWithNewKey() {
    // The old process must be gone first, as the new one listens on the same port. The address and
    // the spool stay the same; only the key directory is a fresh, empty one, so the printer has to
    // make a new key.
    Kill();
    ++Keys;
    std::string why;
    if (!Start(&why)) ADD_FAILURE() << "the test printer did not start again: " << why;
}

bool TTestPrinter::Start(std::string* why) {
    const std::string keys = Dir + "/keys-" + std::to_string(Keys);
    fs::create_directories(keys);
    // -k keeps the received documents in the spool, where Documents looks for them, and -r off
    // stops the printer from being advertised on the network. Without a command of the test's own,
    // /bin/true ends each job at once with success.
    std::vector<std::string> args = {"ippeveprinter", "-r", "off", "-n", "localhost", "-p",
                                     std::to_string(PortNumber), "-d", Spool, "-k", "-K", keys,
                                     "-c", Command.empty() ? "/bin/true" : Command};
    if (Kind == TTestPrinterKind::Label) {
        const std::string conf = Dir + "/label.conf";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the printer reads it. The one media collection serves both as the default and as
        // the whole database; its sizes are in hundredths of a millimetre, 4 inches being 10160.
        std::ofstream(conf) << LabelAttributes << "ATTR collection media-col-default "
                            << LabelMedia << "ATTR collection media-col-database " << LabelMedia
                            << "ATTR keyword pwg-raster-document-type-supported " << RasterTypes
                            << "\n";
        args.insert(args.end(), {"-a", conf});
    } else {
        args.insert(args.end(), {"-f", Kind == TTestPrinterKind::Pdf ? "application/pdf"
                                                                      : "image/jpeg"});
    }
    args.push_back("barcd test printer " + std::to_string(PortNumber));
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string log = Dir + "/log";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Appending keeps the output of earlier attempts and restarts, so Log shows them all. Standard
    // error joins the same file in the next step.
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own: killing it takes the job's command too.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose number is the child's own process id, which is why kill can
    // address it as -Pid.
    posix_spawnattr_setpgroup(&attr, 0);
    const int failed = posix_spawnp(&Pid, "ippeveprinter", &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    // posix_spawnp returns the error number itself and may leave Pid undefined on failure, hence
    // the reset.
    if (failed) {
        Pid = -1;
        *why = "cannot run ippeveprinter: " + std::string(std::strerror(failed));
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // A successful spawn does not mean the printer is listening yet, so it counts as started only
    // once it answers a request.
    while (Clock::now() < deadline) {
        int status = 0;
        // A printer that ends early, for instance because its port was taken, is noticed here at
        // once instead of after the full 10 seconds.
        if (::waitpid(Pid, &status, WNOHANG) == Pid) {
            Pid = -1;
            *why = "ippeveprinter ended: " + Log();
            return false;
        }
        THttp http(PortNumber, 200);
        if (http.Http) {
            ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         Uri().c_str());
            // cupsDoRequest frees the request whatever the outcome, so only the response is
            // deleted here. The response may be null, which ippDelete accepts.
            ipp_t* response = cupsDoRequest(http.Http, request, "/ipp/print");
            const bool up = response && ippGetStatusCode(response) == IPP_STATUS_OK;
            ippDelete(response);
            if (up) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The constructor may try again on another port; without this the silent process would be left
    // running with nobody holding its Pid.
    Kill();
    *why = "ippeveprinter did not answer within 10 s: " + Log();
    return false;
}

// Asks the whole group to end and gives the printer about 2 seconds (100 waits of 20 ms) before
// killing it. The wait also reaps the child, so no zombie stays behind.
TTestPrinter::~TTestPrinter() {
    if (Pid <= 0) return;
    ::kill(-Pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(Pid, nullptr, WNOHANG) == Pid) {
            ::kill(-Pid, SIGKILL);  // a job's command still running
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
}

// The blocking wait is short because SIGKILL cannot be caught or ignored. Calling this again, or
// with no printer running, does nothing.
void TTestPrinter::Kill() {
    if (Pid <= 0) return;
    ::kill(-Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
    Pid = -1;
}

std::string TTestPrinter::Uri() const {
    return "ipp://localhost:" + std::to_string(PortNumber) + "/ipp/print";
}

std::string TTestPrinter::SecureUri(const std::string& host) const {
    return "ipps://" + host + ":" + std::to_string(PortNumber) + "/ipp/print";
}

std::string TTestPrinter::Log() const { return ReadAll(Dir + "/log"); }

std::vector<std::string> TTestPrinter::Documents() const {
    std::vector<std::pair<int, std::string>> found;
    for (const auto& entry : fs::directory_iterator(Spool)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (ext == ".prn") continue;  // what the job's command wrote
        // A directory is listed in no particular order, so documents are sorted by the number
        // their names begin with. Compared as numbers, 9 comes before 10, which sorting the names
        // as text would reverse.
        found.emplace_back(std::atoi(name.c_str()), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [id, path] : found) paths.push_back(path);
    return paths;
}

std::vector<TTestPrinter::TJob> TTestPrinter::Jobs() const {
    std::vector<TJob> jobs;
    THttp http(PortNumber, 2000);
    if (!http.Http) {
        ADD_FAILURE() << "the test printer does not answer";
        return jobs;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri().c_str());
    // Get-Jobs lists only unfinished jobs by default, while the tests mostly ask about finished
    // ones.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const names[] = {"job-id", "job-state", "job-name", "copies", "media",
                                        "printer-resolution"};
    // The 6 must match the number of entries in names.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 6, nullptr,
                  names);
    ipp_t* response = cupsDoRequest(http.Http, request, "/ipp/print");
    EXPECT_TRUE(response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        << cupsLastErrorString();
    // The response is one flat list in which an attribute without a name separates the groups. The
    // group before the first job has no job-id, so Id is still 0 at its end and nothing is stored.
    TJob job;
    for (ipp_attribute_t* a = response ? ippFirstAttribute(response) : nullptr; a;
         a = ippNextAttribute(response)) {
        const char* name = ippGetName(a);
        if (!name) {  // the separator between jobs
            if (job.Id) jobs.push_back(job);
            job = {};
        } else if (std::string(name) == "job-id") {
            job.Id = ippGetInteger(a, 0);
        } else if (std::string(name) == "job-state") {
            // Turns the number into its keyword, such as 9 into "completed"; WaitForJob compares
            // with these words.
            job.State = ippEnumString("job-state", ippGetInteger(a, 0));
        } else if (std::string(name) == "job-name") {
            job.Name = ippGetString(a, 0, nullptr);
        } else if (std::string(name) == "copies") {
            job.Copies = ippGetInteger(a, 0);
        } else if (std::string(name) == "media") {
            job.Media = ippGetString(a, 0, nullptr);
        } else if (std::string(name) == "printer-resolution") {
            char text[64];
            ippAttributeString(a, text, sizeof text);
            job.Resolution = text;
        }
    }
    // No separator need follow the last job, so it is stored here.
    if (job.Id) jobs.push_back(job);
    ippDelete(response);
    return jobs;
}

// Any job in the state will do, including an earlier one, so after several jobs a true result does
// not say that the latest has got there. A job that ends in a different state uses up the full 10
// seconds.
bool TTestPrinter::WaitForJob(const std::string& state) const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        for (const TJob& job : Jobs())
            if (job.State == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::vector<TRasterPage> ReadPwgRaster(const std::string& path) {
    std::vector<TRasterPage> pages;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << path;
        return pages;
    }
    // The first four bytes are checked by hand, then the file is rewound, because cupsRasterOpen
    // reads them again itself.
    char sync[4] = {};
    EXPECT_EQ(::read(fd, sync, 4), 4);
    EXPECT_EQ(std::string(sync, 4), "RaS2") << path << " is not PWG raster";
    ::lseek(fd, 0, SEEK_SET);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    cups_page_header2_t h;
    while (raster && cupsRasterReadHeader2(raster, &h)) {
        TRasterPage page;
        page.Width = h.cupsWidth;
        page.Height = h.cupsHeight;
        page.ResolutionX = h.HWResolution[0];
        page.ResolutionY = h.HWResolution[1];
        page.BitsPerPixel = h.cupsBitsPerPixel;
        page.PageWidthPoints = h.PageSize[0];
        page.PageLengthPoints = h.PageSize[1];
        page.MediaName = h.cupsPageSizeName;
        page.Image.Width = static_cast<int>(h.cupsWidth);
        page.Image.Height = static_cast<int>(h.cupsHeight);
        // One byte per pixel whatever the depth of the file. The cast comes before the
        // multiplication so that it is not done in 32 bits. The bytes start at 0, so rows missing
        // from a page cut short come out black.
        page.Image.Pixels.resize(static_cast<std::size_t>(h.cupsWidth) * h.cupsHeight);
        std::vector<unsigned char> line(h.cupsBytesPerLine);
        for (unsigned y = 0; y < h.cupsHeight; ++y) {
            if (cupsRasterReadPixels(raster, line.data(), h.cupsBytesPerLine) !=
                h.cupsBytesPerLine) {
                ADD_FAILURE() << path << ": page " << pages.size() + 1 << " ends at row " << y;
                break;
            }
            // In 1-bit lines the leftmost pixel is the highest bit: x = 10 is in byte 1, shifted
            // right by 7 - 2 = 5. Ink there is a 1, so it is turned round to match the grey scale,
            // where black is 0.
            for (unsigned x = 0; x < h.cupsWidth; ++x) {
                // black_1: a set bit is ink; sgray_8: 0 is black.
                const unsigned char grey =
                    h.cupsBitsPerPixel == 1 ? ((line[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255)
                                            : line[x];
                page.Image.Pixels[static_cast<std::size_t>(y) * h.cupsWidth + x] =
                    static_cast<char>(grey);
            }
        }
        pages.push_back(std::move(page));
    }
    // Closing the raster stream leaves the descriptor open, so that is closed separately.
    if (raster) cupsRasterClose(raster);
    ::close(fd);
    return pages;
}

// The header promises Width * Height bytes with 255 as white, so Pixels must hold exactly that
// many.
void WritePgm(const TGrayImage& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << image.Width << " " << image.Height << "\n255\n";
    out.write(image.Pixels.data(), static_cast<std::streamsize>(image.Pixels.size()));
}

// args must not be empty, and its first entry has to be a path, since posix_spawn does not search
// PATH. Standard output is discarded; standard error goes to a file of this run's own, which Err
// reads.
TBackgroundRun::TBackgroundRun(const std::vector<std::string>& args, const std::string& dir) {
    static std::atomic<int> count{0};
    ErrPath = dir + "/background-" + std::to_string(count++) + ".err";
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&Pid, argv[0], &files, nullptr, argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&files);
    EXPECT_GT(Pid, 0) << "cannot run " << args.front();
}

// A program not yet collected by Wait is killed without warning, so it cannot outlive the test.
TBackgroundRun::~TBackgroundRun() {
    if (Pid > 0) {
        ::kill(Pid, SIGKILL);
        ::waitpid(Pid, nullptr, 0);
    }
}

void TBackgroundRun::Signal(int sig) {
    if (Pid > 0) ::kill(Pid, sig);
}

// Returns the exit code, or 128 plus the signal number as shells do: 143 after SIGTERM. On a
// timeout it returns -1 and the program keeps running, so Wait can be called again. Once the
// result has been collected, further calls also give -1.
int TBackgroundRun::Wait(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Pid > 0 && Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(Pid, &status, WNOHANG) == Pid) {
            Pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string TBackgroundRun::Err() const { return ReadAll(ErrPath); }

}  // namespace barcd::test
