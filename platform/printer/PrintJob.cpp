/*
 * Carries one print job from its creation on the printer to its end. The constructor sets up the
 * spool and the drawing device before it creates the job; callers draw on Page, separate pages
 * with NewPage, and Finish completes the document, sends it and polls until the printer is done.
 * Open marks a job that still has to be canceled if anything goes wrong. Jobs are also kept in a
 * locked list, from which a separate thread cancels them when SIGINT or SIGTERM arrives.
 */
#include "platform/printer/PrintJob.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include "platform/graphics/ImageDevice.h"
#include "platform/graphics/VectorDevice.h"
#include "platform/printer/RasterDocument.h"

namespace barcd {

namespace {

// How often a job is asked after: soon at first, then less often.
constexpr auto FirstPoll = std::chrono::milliseconds(50);
constexpr auto LongestPoll = std::chrono::milliseconds(500);

const char* MimeType(TDocumentFormat format) {
    return format == TDocumentFormat::Pdf ? "application/pdf" : "image/pwg-raster";
}

bool Has(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// An unnamed file in the temporary folder: nothing is left behind, however the run ends.
std::FILE* UnnamedTemporary() {
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir && *dir ? dir : "/tmp";
    // Not every file system supports O_TMPFILE; where it fails, a named file is made and unlinked
    // at once, and lives on through its descriptor.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = folder + "/.barcd-job-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    if (fd < 0)
        throw EPrinterError("cannot make a spool file in " + folder + ": " + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        ::close(fd);
        throw EPrinterError("cannot make a spool file in " + folder + ": " + std::strerror(errno));
    }
    return file;
}

// The jobs open on printers, for the signal handler's thread to cancel.
std::mutex OpenJobsLock;
// Guarded by OpenJobsLock. The destination belongs to the entry because two printers may use the
// same job number.
std::vector<std::pair<std::string, int>> OpenJobs;

void Register(const std::string& destination, int job) {
    std::lock_guard<std::mutex> hold(OpenJobsLock);
    OpenJobs.emplace_back(destination, job);
}

void Unregister(const std::string& destination, int job) {
    std::lock_guard<std::mutex> hold(OpenJobsLock);
    OpenJobs.erase(std::remove(OpenJobs.begin(), OpenJobs.end(), std::make_pair(destination, job)),
                   OpenJobs.end());
}

// A signal handler may only post a semaphore; a thread waiting on it does the canceling.
sem_t SignalPosted;
// Zero until the first signal. The exchange in PostSignal both records the signal and tells
// whether one came before it.
std::atomic<int> SignalNumber{0};
struct sigaction PreviousInt, PreviousTerm;

extern "C" void PostSignal(int sig) {
    // A second signal while the jobs are being canceled ends the process at once.
    if (SignalNumber.exchange(sig) != 0) {
        ::sigaction(sig, sig == SIGINT ? &PreviousInt : &PreviousTerm, nullptr);
        ::raise(sig);
        // The signal is blocked while its own handler runs, so the raised one is delivered after
        // this return, to the action just restored.
        return;
    }
    ::sem_post(&SignalPosted);
}

void CancelOnSignals() {
    // sem_wait also fails when a signal interrupts it; the loop goes back to waiting.
    while (::sem_wait(&SignalPosted) != 0) {
    }
    std::vector<std::pair<std::string, int>> jobs;
    {
        std::lock_guard<std::mutex> hold(OpenJobsLock);
        // Works on a copy, so that the lock is not held during slow network requests.
        jobs = OpenJobs;
    }
    // The static CancelJob opens a connection of its own, since the job's thread may be in the
    // middle of a request on the queue's.
    for (const auto& [destination, job] : jobs) TPrintQueue::CancelJob(destination, job);
    const int sig = SignalNumber.load();
    ::sigaction(sig, sig == SIGINT ? &PreviousInt : &PreviousTerm, nullptr);
    ::raise(sig);
}

}  // namespace

// The document's temporary file as a byte sink. Closing it also frees its space, as it has no
// name. Broken stays set after the first failed write, so later writes throw at once and Finish
// sees the failure.
struct TQueueJob::TSpool : TByteSink {
    std::FILE* File = UnnamedTemporary();
    bool Broken = false;
    ~TSpool() override { std::fclose(File); }
    void Write(const void* data, std::size_t size) override {
        if (!Broken && std::fwrite(data, 1, size, File) != size) Broken = true;
        if (Broken) throw EDeviceError("the spool file cannot be written");
    }
};

TQueueJob::TQueueJob(TPrintQueue& queue, const TJobTicket& ticket, const TQueueDocument& document)
    : Queue(queue), Document(document), Spool(std::make_unique<TSpool>()) {
    const TPrinterResolution& r = Document.Resolution;
    if (Document.Format == TDocumentFormat::Pdf) {
        Device = std::make_unique<TVectorDevice>(TVectorDevice::TFormat::Pdf, *Spool,
                                                 Document.Width, Document.Height, r.X, r.Y);
    } else {
        const std::string type = Queue.Capabilities().RasterType();
        // A 1-bit printer prints every dot or none: so is the text drawn.
        Device = std::make_unique<TImageDevice>(
            Document.Width, Document.Height, r.X, r.Y, clWhite,
            TImageDevice::TPixelFormat::Indexed,
            type == "black_1" ? TImageDevice::TTextRendering::Bilevel
                              : TImageDevice::TTextRendering::Antialiased);
        // Writes straight to the spool's file. Spool is declared before Device and Raster and so
        // is destroyed after them.
        Raster = std::make_unique<TRasterDocument>(Spool->File, type, Document.Media, r);
    }
    // Created last: a constructor that throws runs no destructor, so a spool or device that fails
    // earlier must not leave a job on the printer.
    Job = Queue.CreateJob(ticket);
    Open = true;
    Register(Queue.Destination(), Job);
}

TQueueJob::~TQueueJob() { Cancel(); }

TCanvasDevice& TQueueJob::Page() { return *Device; }

void TQueueJob::FinishRasterPage() {
    Raster->AddPage(static_cast<const TImageDevice&>(*Device));
}

// A PDF device starts its next page itself. The raster device is one image used again for each
// page, so its pixels must go into the document before it is cleared.
void TQueueJob::NewPage() {
    if (Document.Format == TDocumentFormat::Pdf) {
        static_cast<TVectorDevice&>(*Device).NewPage();
    } else {
        FinishRasterPage();
        static_cast<TImageDevice&>(*Device).Clear(clWhite);
    }
}

// The last page is completed here, so no NewPage is needed after it. On EPrinterError the job is
// canceled before the error goes on; with another exception Open stays true and the destructor
// cancels.
TJobStatus TQueueJob::Finish() {
    try {
        if (Document.Format == TDocumentFormat::Pdf) {
            try {
                static_cast<TVectorDevice&>(*Device).Finish();
            } catch (const EDeviceError& e) {
                throw EPrinterError("cannot make the PDF of job " + std::to_string(Job) + ": " +
                                    e.what());
            }
        } else {
            FinishRasterPage();
            Raster->Close();
        }
        // Pushes out what stdio still buffers, so that a full disk shows up before anything is
        // sent.
        if (std::fflush(Spool->File) != 0 || Spool->Broken)
            throw EPrinterError("cannot write the spool file of job " + std::to_string(Job));
        Queue.SendDocument(Job, MimeType(Document.Format), Spool->File);
        TJobStatus status = Follow();
        // The printer is done with the job, so the destructor must find nothing to cancel.
        Open = false;
        Unregister(Queue.Destination(), Job);
        return status;
    } catch (const EPrinterError&) {
        Cancel();
        throw;
    }
}

// Asks until the job completes or fails, waiting 50, 100, 200, 400 and then 500 ms between
// requests. A request that fails throws from JobStatus, and Finish then cancels the job.
TJobStatus TQueueJob::Follow() {
    auto wait = FirstPoll;
    for (;;) {
        const TJobStatus s = Queue.JobStatus(Job);
        if (s.State == "completed") return s;
        const std::string printer = "the printer " + Queue.Destination();
        const std::string job = "job " + std::to_string(Job);
        if (s.State == "aborted") Fail(printer + " aborted " + job, &s);
        if (s.State == "canceled") Fail(job + " on " + Queue.Destination() + " was canceled", &s);
        // A job that waits for someone at the printer would keep this run waiting too: it
        // is canceled, and the run says why.
        if (s.State == "processing-stopped" || s.PrinterState == "stopped" ||
            Has(s.Reasons, "printer-stopped"))
            Fail(printer + " stopped during " + job + " (canceled)", &s);
        if (s.State == "pending-held") Fail(printer + " holds " + job + " (canceled)", &s);
        std::this_thread::sleep_for(wait);
        wait = std::min(wait * 2, LongestPoll);
    }
}

void TQueueJob::Fail(const std::string& why, const TJobStatus* status) {
    Cancel();
    throw EPrinterError(status ? why + ": " + status->Text() : why);
}

// May be called repeatedly: Open is cleared first, so the printer is asked once. The job stays in
// the list until that request is over, and a refusal goes unreported.
void TQueueJob::Cancel() noexcept {
    if (!Open) return;
    Open = false;
    Queue.CancelJob(Job);
    Unregister(Queue.Destination(), Job);
}

void InstallJobCancelOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::sem_init(&SignalPosted, 0, 0);
        // The semaphore must exist before this thread waits on it and before a handler can post
        // it. The thread is detached because it waits for as long as the process runs.
        std::thread(CancelOnSignals).detach();
        struct sigaction action {};
        action.sa_handler = PostSignal;
        sigemptyset(&action.sa_mask);
        // A signal the program was started to ignore (a job in the background of a shell)
        // stays ignored.
        for (auto [sig, previous] : {std::pair{SIGINT, &PreviousInt}, std::pair{SIGTERM, &PreviousTerm}}) {
            ::sigaction(sig, nullptr, previous);
            // The previous action is saved first, since both the handler and the thread restore it
            // before raising the signal again.
            if (previous->sa_handler != SIG_IGN) ::sigaction(sig, &action, nullptr);
        }
    });
}

}  // namespace barcd
