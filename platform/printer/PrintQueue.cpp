/*
 * Speaks IPP to a printer through libcups, either directly at an ipp or ipps address or through a
 * CUPS queue. TConnection holds the open connection, builds requests that name the printer, and
 * turns failed answers into EPrinterError. A TPrintQueue connects and reads the printer's
 * capabilities when constructed. A job then goes through CreateJob, SendDocument and repeated
 * JobStatus calls, all on that one connection, while the static CancelJob opens another.
 */
#include "platform/printer/PrintQueue.h"

#include <cstring>
#include <utility>

#include <cups/cups.h>

#include "platform/core/SameText.h"
#include "platform/printer/PrinterAttributes.h"

namespace barcd {

namespace {

// How long a connection may take, and how long the printer may keep us waiting for an answer.
constexpr int ConnectTimeoutMs = 10000;
constexpr double RequestTimeoutSeconds = 30;

// The printer has not answered in time: libcups gives up on the request.
int GiveUp(http_t*, void*) { return 0; }

// What went wrong with the last request: the connection's own error when it broke (libcups
// may then still hold an older message), and the IPP status libcups gives it.
std::string Status(const std::string& what, http_t* http = nullptr) {
    // The socket's own error comes first when there is one; otherwise libcups' last message is
    // used. Callers pass the connection only when no answer came back.
    const int broken = http ? httpError(http) : 0;
    return what + ": " + (broken ? std::strerror(broken) : cupsLastErrorString()) +
           " (IPP status " + ippErrorString(cupsLastError()) + ")";
}

// Whether a CUPS scheduler answers at all; the reason when none does.
std::string SchedulerProblem() {
    // Only tries to connect, for up to two seconds, and sends no request.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                2000, nullptr);
    if (http) {
        httpClose(http);
        return {};
    }
    return std::string("no CUPS scheduler answers at ") + cupsServer() + " (" +
           cupsLastErrorString() + ")";
}

// No response counts as failure. The success codes include the one for ignored or substituted
// attributes, which is why CreateJob looks for those itself.
bool Failed(ipp_t* response) {
    return !response || ippGetStatusCode(response) > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// Owns one IPP message and deletes it. Moving leaves null behind, so that the message is deleted
// once.
struct TResponse {
    ipp_t* Message;
    explicit TResponse(ipp_t* m) : Message(m) {}
    ~TResponse() { ippDelete(Message); }
    TResponse(TResponse&& other) noexcept : Message(std::exchange(other.Message, nullptr)) {}
    TResponse& operator=(TResponse&&) = delete;
};

}  // namespace

// The constructor below uses this to choose between a direct connection and a CUPS queue. A name
// shorter than the prefix simply compares unequal.
bool IsPrinterAddress(std::string_view destination) {
    return destination.substr(0, 6) == "ipp://" || destination.substr(0, 7) == "ipps://";
}

// The reasons replace the state when there are any. State "canceled" with message "by user" and an
// idle printer, neither with reasons, gives "canceled (by user); printer idle: none".
std::string TJobStatus::Text() const {
    std::string text = Reasons.empty() ? State : JoinNames(Reasons);
    if (!Message.empty()) text += " (" + Message + ")";
    if (!PrinterState.empty())
        text += "; printer " + PrinterState + ": " +
                (PrinterReasons.empty() ? std::string("none") : JoinNames(PrinterReasons));
    return text;
}

// The connection to the printer (or to the CUPS scheduler holding the queue), the resource
// requests go to, and the printer's URI they name.
struct TPrintQueue::TConnection {
    http_t* Http = nullptr;
    // Set only for a CUPS queue. Close frees it together with the connection.
    cups_dest_t* Dest = nullptr;
    std::string Uri;
    std::string Resource;

    // Whatever fails in here must call Close before it throws if something is already open,
    // because the destructor does not run for an object whose constructor threw.
    explicit TConnection(const std::string& destination) {
        char resource[1024] = "";
        if (IsPrinterAddress(destination)) {
            char scheme[32], user[256], host[256];
            int port = 0;
            if (httpSeparateURI(HTTP_URI_CODING_ALL, destination.c_str(), scheme, sizeof scheme,
                                user, sizeof user, host, sizeof host, &port, resource,
                                sizeof resource) < HTTP_URI_STATUS_OK ||
                !host[0])
                throw EPrinterError(destination + " is not an IPP address such as "
                                                  "ipp://host:631/ipp/print");
            // An ipps address insists on encryption; with ipp it is used only if the printer asks
            // for it.
            const bool secure = SameText(scheme, "ipps");
            Http = httpConnect2(host, port, nullptr, AF_UNSPEC,
                                secure ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                ConnectTimeoutMs, nullptr);
            Uri = destination;
            if (Http && secure) CheckTrust(destination, host);
        } else {
            // "office/draft" is the queue office with its instance draft; without a slash the
            // whole text is the queue's name.
            const std::size_t slash = destination.find('/');
            const std::string name = destination.substr(0, slash);
            const std::string instance =
                slash == std::string::npos ? "" : destination.substr(slash + 1);
            Dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(),
                                    instance.empty() ? nullptr : instance.c_str());
            if (!Dest) {
                // The lookup also comes back empty when no scheduler runs, so that is tested to
                // tell the two cases apart in the message.
                const std::string none = SchedulerProblem();
                throw EPrinterError(
                    none.empty() ? "CUPS has no printer named " + destination
                                 : "no printer " + destination + ": " + none +
                                       "; give a printer's IPP address such as "
                                       "ipp://host:631/ipp/print");
            }
            const char* uri = cupsGetOption("printer-uri-supported", Dest->num_options,
                                            Dest->options);
            Uri = uri ? uri : "";
            Http = cupsConnectDest(Dest, CUPS_DEST_FLAGS_NONE, ConnectTimeoutMs, nullptr,
                                   resource, sizeof resource, nullptr, nullptr);
        }
        if (!Http) {
            // The reason is put into words before Close, so that closing cannot disturb the last
            // error.
            const std::string why = Status("cannot reach the printer " + destination);
            Close();
            throw EPrinterError(why);
        }
        // After 30 seconds without data libcups calls GiveUp, whose 0 ends the wait. Without this
        // a silent printer could hold the program up.
        httpSetTimeout(Http, RequestTimeoutSeconds, GiveUp, nullptr);
        Resource = resource[0] ? resource : "/";
    }

    ~TConnection() { Close(); }

    // A printer's certificate is trusted on first use, as CUPS trusts one: kept the first
    // time (where libcups keeps credentials), and refused later when it is another, or is
    // invalid or expired.
    void CheckTrust(const std::string& destination, const char* host) {
        cups_array_t* offered = nullptr;
        if (httpCopyCredentials(Http, &offered) != 0 || !offered) {
            Close();
            throw EPrinterError("the printer " + destination + " shows no certificate");
        }
        cups_array_t* kept = nullptr;
        // Only whether a certificate was kept for this host matters here; the comparison itself is
        // left to httpCredentialsGetTrust.
        const bool known = httpLoadCredentials(nullptr, &kept, host) == 0;
        httpFreeCredentials(kept);
        const http_trust_t trust = httpCredentialsGetTrust(offered, host);
        // An unknown certificate is accepted, as one that no authority vouches for is common on
        // printers. A new or renewed one is stored; one already kept is not written again.
        if (trust == HTTP_TRUST_OK || trust == HTTP_TRUST_RENEWED || trust == HTTP_TRUST_UNKNOWN) {
            if (!known || trust == HTTP_TRUST_RENEWED) httpSaveCredentials(nullptr, offered, host);
            httpFreeCredentials(offered);
            return;
        }
        // The error text and the description of the certificate are collected before the
        // credentials are freed and the connection closed.
        const std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
        char shown[1024] = "";
        httpCredentialsString(offered, shown, sizeof shown);
        httpFreeCredentials(offered);
        Close();
        throw EPrinterError("the printer " + destination + " is not trusted: " +
                            (known ? "its certificate is not the one it had before"
                                   : "its certificate is refused") +
                            " (" + why + " " + shown + ")");
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Clears both pointers, so a second call does nothing.
    void Close() noexcept {
        if (Http) httpClose(Http);
        if (Dest) cupsFreeDests(1, Dest);
        Http = nullptr;
        Dest = nullptr;
    }

    // A request naming the printer and the user.
    ipp_t* Request(ipp_op_t op) const {
        // ippNewRequest has already added the charset and language, which IPP wants ahead of the
        // printer's URI.
        ipp_t* request = ippNewRequest(op);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        return request;
    }

    // The printer's URI and the job's number together name the job. The caller owns the request
    // until cupsDoRequest takes it or ippDelete frees it.
    ipp_t* JobRequest(ipp_op_t op, int job) const {
        ipp_t* request = Request(op);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        return request;
    }

    // Sends the request (and frees it); EPrinterError, saying what was asked, unless the
    // printer did it.
    TResponse Do(ipp_t* request, const std::string& what) const {
        TResponse response(cupsDoRequest(Http, request, Resource.c_str()));
        // A printer that answered has given its own reason in the IPP status; only without an
        // answer is the connection asked for its error.
        if (Failed(response.Message)) throw EPrinterError(Status(what, response.Message ? nullptr : Http));
        return response;
    }
};

// Connects and asks at once, so a queue that was constructed has been reached and has its
// capabilities. The URI the requests use replaces the one read, and the destination stands in for
// a missing name.
TPrintQueue::TPrintQueue(std::string destination) : Name(std::move(destination)) {
    Http = std::make_unique<TConnection>(Name);
    ipp_t* request = Http->Request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const std::vector<const char*>& names = RequestedPrinterAttributes();
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(names.size()), nullptr, names.data());
    TResponse response = Http->Do(request, "cannot ask the printer " + Name + " what it takes");
    Caps = ReadCapabilities(response.Message);
    Caps.Uri = Http->Uri;
    if (Caps.Name.empty()) Caps.Name = Name;
}

// Defined here because TConnection must be a complete type to be destroyed.
TPrintQueue::~TPrintQueue() = default;

// Sends only what the ticket sets: one copy, an empty text or a resolution of 0 is left out, and
// the printer's default applies. The name describes the operation, while copies, media, resolution
// and colour go into the job group.
int TPrintQueue::CreateJob(const TJobTicket& ticket) {
    ipp_t* request = Http->Request(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 ticket.Name.empty() ? "untitled" : ticket.Name.c_str());
    if (ticket.Copies != 1)
        ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", ticket.Copies);
    if (!ticket.Media.empty())
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr,
                     ticket.Media.c_str());
    if (ticket.Resolution.X > 0)
        ippAddResolution(request, IPP_TAG_JOB, "printer-resolution", IPP_RES_PER_INCH,
                         ticket.Resolution.X, ticket.Resolution.Y);
    if (!ticket.ColorMode.empty())
        ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "print-color-mode", nullptr,
                     ticket.ColorMode.c_str());
    TResponse response = Http->Do(request, "the printer " + Name + " refused the job");
    ipp_attribute_t* id = ippFindAttribute(response.Message, "job-id", IPP_TAG_INTEGER);
    if (!id) throw EPrinterError("the printer " + Name + " created a job without a job-id");
    const int job = ippGetInteger(id, 0);
    // A printer that ignored what the job asks for would print it otherwise: no job then.
    std::vector<std::string> ignored;
    // Goes through the answer for attributes the printer put in its unsupported group, such as
    // "media". The separators between groups have no name and are skipped.
    for (ipp_attribute_t* a = ippFirstAttribute(response.Message); a;
         a = ippNextAttribute(response.Message))
        if (ippGetGroupTag(a) == IPP_TAG_UNSUPPORTED_GROUP && ippGetName(a))
            ignored.emplace_back(ippGetName(a));
    if (!ignored.empty()) {
        // The job already exists on the printer by now, so throwing alone would leave it there.
        CancelJob(job);
        throw EPrinterError("the printer " + Name + " does not take " + JoinNames(ignored) +
                            " as the job asks");
    }
    return job;
}

// Streams the spool from its start in pieces of 64 KiB, after the request itself. The caller must
// have flushed the file, and its position is moved.
void TPrintQueue::SendDocument(int job, std::string_view format, std::FILE* document) {
    const std::string what = "cannot send the document of job " + std::to_string(job) + " to " + Name;
    // The length is found by seeking to the end, since it must be announced before the first byte
    // goes out.
    if (std::fseek(document, 0, SEEK_END) != 0) throw EPrinterError(what + ": cannot read the spool");
    const long length = std::ftell(document);
    std::rewind(document);
    ipp_t* request = Http->JobRequest(IPP_OP_SEND_DOCUMENT, job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 std::string(format).c_str());
    // Tells the printer that no more documents follow, so it can close the job and need not wait
    // for another.
    ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
    // The length is of the whole body: the request, then the document.
    http_status_t status = cupsSendRequest(Http->Http, request, Http->Resource.c_str(),
                                           ippLength(request) + static_cast<size_t>(length));
    // Unlike cupsDoRequest, cupsSendRequest leaves the request to its caller.
    ippDelete(request);
    char buffer[65536];
    std::size_t n = 0;
    // Sending goes on only while the server says to continue; a refusal stops it early, and the
    // answer read below tells why.
    while (status == HTTP_STATUS_CONTINUE && (n = std::fread(buffer, 1, sizeof buffer, document)) > 0)
        status = cupsWriteRequestData(Http->Http, buffer, n);
    const bool unread = std::ferror(document) != 0;
    TResponse response(cupsGetResponse(Http->Http, Http->Resource.c_str()));
    // Reported ahead of the printer's answer, which could only speak of a document that arrived
    // short.
    if (unread) throw EPrinterError(what + ": cannot read the spool");
    if (Failed(response.Message))
        throw EPrinterError(Status(what, response.Message ? nullptr : Http->Http));
}

// Asks twice, for the job and then for the printer, since a stopped printer may show only in its
// own state. Either request throws when it fails. A state missing from the answer stays empty,
// which TQueueJob::Follow treats as not yet done.
TJobStatus TPrintQueue::JobStatus(int job) {
    TJobStatus s;
    s.Id = job;
    const std::string following = "cannot follow job " + std::to_string(job) + " on " + Name;
    {
        static const char* const names[] = {"job-state", "job-state-reasons", "job-state-message"};
        ipp_t* request = Http->JobRequest(IPP_OP_GET_JOB_ATTRIBUTES, job);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3,
                      nullptr, names);
        TResponse response = Http->Do(request, following);
        if (ipp_attribute_t* state = ippFindAttribute(response.Message, "job-state", IPP_TAG_ENUM))
            s.State = ippEnumString("job-state", ippGetInteger(state, 0));
        s.Reasons = Keywords(response.Message, "job-state-reasons");
        const std::vector<std::string> message = Keywords(response.Message, "job-state-message");
        if (!message.empty()) s.Message = message.front();
    }
    // The names repeat those of the block above, whose end has also freed the first answer.
    static const char* const names[] = {"printer-state", "printer-state-reasons"};
    ipp_t* request = Http->Request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr,
                  names);
    TResponse response = Http->Do(request, following);
    if (ipp_attribute_t* state = ippFindAttribute(response.Message, "printer-state", IPP_TAG_ENUM))
        s.PrinterState = ippEnumString("printer-state", ippGetInteger(state, 0));
    s.PrinterReasons = Keywords(response.Message, "printer-state-reasons");
    return s;
}

// Calls cupsDoRequest directly, as Do would throw on a refusal; here the result only says whether
// the printer agreed.
bool TPrintQueue::CancelJob(int job) noexcept {
    TResponse response(cupsDoRequest(Http->Http, Http->JobRequest(IPP_OP_CANCEL_JOB, job),
                                     Http->Resource.c_str()));
    return !Failed(response.Message);
}

// Needs no TPrintQueue, so it skips the question about capabilities. Connecting can throw, and in
// a noexcept function that would end the program, so any exception becomes false.
bool TPrintQueue::CancelJob(const std::string& destination, int job) noexcept {
    try {
        TConnection http(destination);
        TResponse response(
            cupsDoRequest(http.Http, http.JobRequest(IPP_OP_CANCEL_JOB, job), http.Resource.c_str()));
        return !Failed(response.Message);
    } catch (...) {
        return false;
    }
}

}  // namespace barcd
