#pragma once
// A print queue reached over IPP through libcups: a CUPS destination by name, or a printer's
// own address (ipp://host:port/ipp/print, ipps://...). One connection for the queue's life,
// every request bounded in time; the printer is asked what it is once, when it is opened.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer/PrinterInfo.h"
#include "platform/core/Api.h"

namespace barcd {

// An IPP address (ipp:// or ipps://) rather than the name of a CUPS destination.
BARCD_API bool IsPrinterAddress(std::string_view destination);

// What a job asks of the printer; empty or zero values leave the printer's default.
struct BARCD_API TJobTicket {
    std::string Name;  // job-name
    int Copies = 1;
    std::string Media;  // a PWG media name the printer has
    TPrinterResolution Resolution;
    std::string ColorMode;
};

// Where a job stands, with the printer's own state at the time.
struct BARCD_API TJobStatus {
    int Id = 0;
    std::string State;  // "pending", "processing", "completed", "aborted", "canceled", ...
    std::vector<std::string> Reasons;
    std::string Message;
    std::string PrinterState;  // "idle", "processing", "stopped"
    std::vector<std::string> PrinterReasons;
    // "job-completed-successfully; printer idle: none"
    std::string Text() const;
};

class BARCD_API TPrintQueue {
public:
    // Connects and asks the printer what it is and takes (one Get-Printer-Attributes).
    // EPrinterError when there is no such destination or the printer cannot be reached or
    // does not answer.
    explicit TPrintQueue(std::string destination);
    ~TPrintQueue();
    TPrintQueue(const TPrintQueue&) = delete;
    TPrintQueue& operator=(const TPrintQueue&) = delete;

    const std::string& Destination() const { return Name; }
    const TPrinterCapabilities& Capabilities() const { return Caps; }

    // Create-Job: the job's id. EPrinterError with the IPP status when the printer refuses
    // it, or ignores a choice of the ticket.
    int CreateJob(const TJobTicket& ticket);
    // Send-Document: the whole of the file, from its start, as the job's one document.
    void SendDocument(int job, std::string_view format, std::FILE* document);
    // Get-Job-Attributes and the printer's state.
    TJobStatus JobStatus(int job);
    // Cancel-Job; false when the printer could not be told.
    bool CancelJob(int job) noexcept;
    // Cancels a job over a connection of its own, for a thread other than the queue's.
    static bool CancelJob(const std::string& destination, int job) noexcept;

private:
    struct TConnection;
    std::unique_ptr<TConnection> Http;
    std::string Name;
    TPrinterCapabilities Caps;
};

}  // namespace barcd
