#pragma once
// One job on a print queue. Created on the printer when it begins (Create-Job); its pages are
// drawn into a document kept in an unnamed temporary file (PDF, or PWG raster at the
// printer's resolution), sent when it ends (Send-Document) and followed until the printer has
// completed, aborted or canceled it. A job that does not end well is canceled on the printer.
#include <cstdio>
#include <memory>

#include "platform/graphics/Device.h"
#include "platform/printer/PrintQueue.h"
#include "platform/core/Api.h"

namespace barcd {

class TCairoDevice;
class TRasterDocument;

// What the job's document is: its format, and its pages' media, resolution and size in pixels.
struct BARCD_API TQueueDocument {
    TDocumentFormat Format = TDocumentFormat::Pdf;
    TPrinterMedia Media;
    TPrinterResolution Resolution;
    int Width = 0;
    int Height = 0;
};

class BARCD_API TQueueJob {
public:
    // EPrinterError when the printer refuses the job or the spool cannot be made.
    TQueueJob(TPrintQueue& queue, const TJobTicket& ticket, const TQueueDocument& document);
    // Cancels the job on the printer unless it was finished.
    ~TQueueJob();
    TQueueJob(const TQueueJob&) = delete;
    TQueueJob& operator=(const TQueueJob&) = delete;

    int Id() const { return Job; }
    TCanvasDevice& Page();
    void NewPage();
    // Completes the document, sends it and waits for the printer to be done with it: the
    // status when it completed; EPrinterError (the job canceled) otherwise.
    TJobStatus Finish();
    void Cancel() noexcept;

private:
    BARCD_LOCAL void FinishRasterPage();
    BARCD_LOCAL TJobStatus Follow();
    [[noreturn]] BARCD_LOCAL void Fail(const std::string& why, const TJobStatus* status = nullptr);

    TPrintQueue& Queue;
    TQueueDocument Document;
    struct TSpool;
    std::unique_ptr<TSpool> Spool;
    std::unique_ptr<TCairoDevice> Device;
    std::unique_ptr<TRasterDocument> Raster;
    int Job = 0;
    bool Open = false;  // created on the printer and not yet done
};

// SIGINT and SIGTERM cancel the print jobs still open before the process ends as the signal
// would (through the handler there was before); one the program was started to ignore stays
// ignored. Call once from a program's main, after InstallOutputCleanupOnSignals.
BARCD_API void InstallJobCancelOnSignals();

}  // namespace barcd
