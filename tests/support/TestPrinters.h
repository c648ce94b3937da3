#pragma once
// Real IPP printers for the tests: ippeveprinter on a loopback port, keeping every document
// it is sent in a spool folder of its own. The system D-Bus and avahi-daemon it needs are
// started when they are not running (by the print_services fixture under ctest, else by the
// first printer of a process, which stops them at exit).
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/TestSupport.h"

namespace barcd::test {

enum class TTestPrinterKind {
    Pdf,     // takes PDF, 600 dpi, office media (letter by default, A4, legal, ...)
    Label,   // takes only PWG raster (black_1, sgray_8), 203 dpi, 4 x 6 inch media
    Jpeg,    // takes JPEG only: neither of the formats barcd sends
};

class TTestPrinter {
public:
    // A printer whose jobs complete at once, or, given a command, one that runs it for each
    // job (a job takes as long as the command and ends as it does). A label printer takes
    // PWG raster of the types given.
    explicit TTestPrinter(TTestPrinterKind kind, const std::string& command = "",
                          const std::string& rasterTypes = "black_1,sgray_8");
    ~TTestPrinter();
    TTestPrinter(const TTestPrinter&) = delete;
    TTestPrinter& operator=(const TTestPrinter&) = delete;

    int Port() const { return PortNumber; }
    std::string Uri() const;  // ipp://localhost:PORT/ipp/print
    // The same printer over TLS (its certificate made on the first encrypted connection).
    std::string SecureUri(const std::string& host = "localhost") const;
    // Starts it again on its port with a certificate of a new key, as another machine
    // answering at the printer's address.
    void RestartWithNewKey();
    // The documents it was sent, oldest first ("1-jobname.pdf", ...).
    std::vector<std::string> Documents() const;
    // Ends the printer at once, as one switched off mid-job.
    void Kill();
    std::string Log() const;

    struct TJob {
        int Id = 0;
        std::string State;  // "pending", "processing", "completed", "canceled", ...
        std::string Name;
        int Copies = 0;          // as the job asked: 0 when it did not
        std::string Media;       // as the job asked
        std::string Resolution;  // as the job asked, "600dpi"
    };
    // Every job the printer has, finished or not.
    std::vector<TJob> Jobs() const;
    // Waits up to 10 s for a job in that state; false when none came.
    bool WaitForJob(const std::string& state) const;

private:
    bool Start(std::string* why);

    TTestPrinterKind Kind;
    std::string Command;
    std::string RasterTypes;
    int Keys = 0;
    std::string Dir;
    std::string Spool;
    int PortNumber = 0;
    pid_t Pid = -1;
};

// A port on the loopback interface nothing listens on.
int UnusedPort();

// One page of a PWG raster document as its header describes it, and its pixels as 8-bit
// grey (0 black).
struct TRasterPage {
    unsigned Width = 0, Height = 0;
    unsigned ResolutionX = 0, ResolutionY = 0;
    unsigned BitsPerPixel = 0;
    unsigned PageWidthPoints = 0, PageLengthPoints = 0;
    std::string MediaName;
    TGrayImage Image;
};
// Every page of the file; a file that is not PWG raster fails the test.
std::vector<TRasterPage> ReadPwgRaster(const std::string& path);
void WritePgm(const TGrayImage& image, const std::string& path);

// A program run in the background, its output in files, signalled and waited for.
class TBackgroundRun {
public:
    TBackgroundRun(const std::vector<std::string>& argv, const std::string& dir);
    ~TBackgroundRun();
    void Signal(int sig);
    // The exit code, or 128 + the signal it ended by; -1 when it ran past the timeout.
    int Wait(int timeoutMs = 20000);
    std::string Err() const;

private:
    pid_t Pid = -1;
    std::string ErrPath;
};

}  // namespace barcd::test
