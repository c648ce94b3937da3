// libcups for the barcd executable, loaded at the first call: only the commands that print
// or list printers pay for it and the twenty-odd libraries it brings (TLS, Kerberos, Avahi,
// D-Bus). The installed libraries link libcups as usual; only barcd, which holds static
// copies of them, takes these definitions instead. Each one has the signature of libcups'
// own declaration, which the compiler holds it to.
#include <dlfcn.h>

#include <cups/cups.h>
#include <cups/raster.h>

#include <string>

#include "platform/printer/PrinterInfo.h"

namespace {

// The outcome of the one attempt to load libcups. Either Library is set and Problem is empty, or
// Library is null and Problem holds the loader's reason. The handle is not closed here, because
// the wrappers below keep function pointers into the library for the rest of the run.
struct TCups {
    void* Library = nullptr;
    std::string Problem;
};

const TCups& Cups() {
    // A function-local static is initialised once, even when several threads print at the same
    // time: the others wait for the first. A failed load is remembered too, so later calls report
    // the same Problem instead of searching the disk again.
    static const TCups cups = [] {
        TCups c;
        // RTLD_NOW binds the functions libcups needs at this point, so an incomplete installation
        // fails here with a message and not in the middle of a print job. RTLD_LOCAL keeps its
        // symbols from serving libraries loaded afterwards.
        c.Library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        // dlerror has to be read straight after the failed call, since a later dl call may replace
        // or clear its text. The std::string keeps a copy.
        if (!c.Library) c.Problem = dlerror();
        return c;
    }();
    return cups;
}

// The address of one libcups function as a pointer of type F. It throws EPrinterError when the
// library did not load or lacks the name, so a caller never receives a null pointer.
template <typename F>
F Function(const char* name) {
    void* library = Cups().Library;
    if (!library)
        throw barcd::EPrinterError("printing needs libcups (Debian package libcups2): " +
                                   Cups().Problem);
    // The lookup goes through the library's own handle. Searching the whole process could find the
    // wrapper of the same name defined below, which would then call itself without end.
    void* f = dlsym(library, name);
    if (!f) throw barcd::EPrinterError(std::string("libcups.so.2 has no ") + name);
    // dlsym returns an object pointer. POSIX guarantees that it can be converted to a function
    // pointer, which plain C++ leaves to the implementation.
    return reinterpret_cast<F>(f);
}

}  // namespace

// Defines one wrapper. The parentheses around params and args keep their commas from splitting the
// macro's arguments. LAZY(int, ippPort, (), ()) becomes a function ippPort whose static f is
// looked up as "ippPort" with the type the header declares, and which returns f(). The lookup
// happens on the first call only; if it throws, f stays uninitialised and the next call tries
// again. The same body serves void functions, because C++ lets them return a void expression.
#define LAZY(result, name, params, args)                                                       \
    extern "C" result name params {                                                            \
        static const auto f = Function<decltype(&::name)>(#name);                              \
        return f args;                                                                         \
    }

// The wrappers stand in alphabetical order. To add one, give the return type and parameters as the
// header declares them, then the bare parameter names in the same order. The compiler checks the
// signature but not that order where neighbours share a type: width and length swapped in
// pwgMediaForSize would still build. Any of these can be the call that loads the library, even one
// that only reports, such as cupsLastErrorString, so each can throw EPrinterError.
LAZY(http_t*, cupsConnectDest, (cups_dest_t *dest, unsigned flags, int msec, int *cancel, char *resource, size_t resourcesize, cups_dest_cb_t cb, void *user_data), (dest, flags, msec, cancel, resource, resourcesize, cb, user_data))
LAZY(ipp_t*, cupsDoRequest, (http_t *http, ipp_t *request, const char *resource), (http, request, resource))
LAZY(http_encryption_t, cupsEncryption, (), ())
LAZY(void, cupsFreeDests, (int num_dests, cups_dest_t *dests), (num_dests, dests))
LAZY(int, cupsGetDests2, (http_t *http, cups_dest_t **dests), (http, dests))
LAZY(cups_dest_t*, cupsGetNamedDest, (http_t *http, const char *name, const char *instance), (http, name, instance))
LAZY(const char*, cupsGetOption, (const char *name, int num_options, cups_option_t *options), (name, num_options, options))
LAZY(ipp_t*, cupsGetResponse, (http_t *http, const char *resource), (http, resource))
LAZY(ipp_status_t, cupsLastError, (), ())
LAZY(const char*, cupsLastErrorString, (), ())
LAZY(void, cupsRasterClose, (cups_raster_t *r), (r))
LAZY(const char*, cupsRasterErrorString, (), ())
LAZY(int, cupsRasterInitPWGHeader, (cups_page_header2_t *h, pwg_media_t *media, const char *type, int xdpi, int ydpi, const char *sides, const char *sheet_back), (h, media, type, xdpi, ydpi, sides, sheet_back))
LAZY(cups_raster_t*, cupsRasterOpenIO, (cups_raster_iocb_t iocb, void *ctx, cups_mode_t mode), (iocb, ctx, mode))
LAZY(unsigned, cupsRasterWriteHeader2, (cups_raster_t *r, cups_page_header2_t *h), (r, h))
LAZY(unsigned, cupsRasterWritePixels, (cups_raster_t *r, unsigned char *p, unsigned len), (r, p, len))
LAZY(http_status_t, cupsSendRequest, (http_t *http, ipp_t *request, const char *resource, size_t length), (http, request, resource, length))
LAZY(const char*, cupsServer, (), ())
LAZY(const char*, cupsUser, (), ())
LAZY(http_status_t, cupsWriteRequestData, (http_t *http, const char *buffer, size_t length), (http, buffer, length))
LAZY(void, httpClose, (http_t *http), (http))
LAZY(http_t*, httpConnect2, (const char *host, int port, http_addrlist_t *addrlist, int family, http_encryption_t encryption, int blocking, int msec, int *cancel), (host, port, addrlist, family, encryption, blocking, msec, cancel))
LAZY(int, httpCopyCredentials, (http_t *http, cups_array_t **credentials), (http, credentials))
LAZY(http_trust_t, httpCredentialsGetTrust, (cups_array_t *credentials, const char *common_name), (credentials, common_name))
LAZY(size_t, httpCredentialsString, (cups_array_t *credentials, char *buffer, size_t bufsize), (credentials, buffer, bufsize))
LAZY(int, httpError, (http_t *http), (http))
LAZY(void, httpFreeCredentials, (cups_array_t *certs), (certs))
LAZY(int, httpLoadCredentials, (const char *path, cups_array_t **credentials, const char *common_name), (path, credentials, common_name))
LAZY(int, httpSaveCredentials, (const char *path, cups_array_t *credentials, const char *common_name), (path, credentials, common_name))
LAZY(http_uri_status_t, httpSeparateURI, (http_uri_coding_t decoding, const char *uri, char *scheme, int schemelen, char *username, int usernamelen, char *host, int hostlen, int *port, char *resource, int resourcelen), (decoding, uri, scheme, schemelen, username, usernamelen, host, hostlen, port, resource, resourcelen))
LAZY(void, httpSetTimeout, (http_t *http, double timeout, http_timeout_cb_t cb, void *user_data), (http, timeout, cb, user_data))
LAZY(ipp_attribute_t*, ippAddBoolean, (ipp_t *ipp, ipp_tag_t group, const char *name, char value), (ipp, group, name, value))
LAZY(ipp_attribute_t*, ippAddInteger, (ipp_t *ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name, int value), (ipp, group, value_tag, name, value))
LAZY(ipp_attribute_t*, ippAddResolution, (ipp_t *ipp, ipp_tag_t group, const char *name, ipp_res_t units, int xres, int yres), (ipp, group, name, units, xres, yres))
LAZY(ipp_attribute_t*, ippAddString, (ipp_t *ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name, const char *language, const char *value), (ipp, group, value_tag, name, language, value))
LAZY(ipp_attribute_t*, ippAddStrings, (ipp_t *ipp, ipp_tag_t group, ipp_tag_t value_tag, const char *name, int num_values, const char *language, const char * const *values), (ipp, group, value_tag, name, num_values, language, values))
LAZY(void, ippDelete, (ipp_t *ipp), (ipp))
LAZY(const char*, ippEnumString, (const char *attrname, int enumvalue), (attrname, enumvalue))
LAZY(const char*, ippErrorString, (ipp_status_t error), (error))
LAZY(ipp_attribute_t*, ippFindAttribute, (ipp_t *ipp, const char *name, ipp_tag_t value_tag), (ipp, name, value_tag))
LAZY(ipp_attribute_t*, ippFirstAttribute, (ipp_t *ipp), (ipp))
LAZY(int, ippGetBoolean, (ipp_attribute_t *attr, int element), (attr, element))
LAZY(ipp_t*, ippGetCollection, (ipp_attribute_t *attr, int element), (attr, element))
LAZY(int, ippGetCount, (ipp_attribute_t *attr), (attr))
LAZY(ipp_tag_t, ippGetGroupTag, (ipp_attribute_t *attr), (attr))
LAZY(int, ippGetInteger, (ipp_attribute_t *attr, int element), (attr, element))
LAZY(const char*, ippGetName, (ipp_attribute_t *attr), (attr))
LAZY(int, ippGetRange, (ipp_attribute_t *attr, int element, int *upper), (attr, element, upper))
LAZY(int, ippGetResolution, (ipp_attribute_t *attr, int element, int *yres, ipp_res_t *units), (attr, element, yres, units))
LAZY(ipp_status_t, ippGetStatusCode, (ipp_t *ipp), (ipp))
LAZY(const char*, ippGetString, (ipp_attribute_t *attr, int element, const char **language), (attr, element, language))
LAZY(size_t, ippLength, (ipp_t *ipp), (ipp))
LAZY(ipp_t*, ippNewRequest, (ipp_op_t op), (op))
LAZY(ipp_attribute_t*, ippNextAttribute, (ipp_t *ipp), (ipp))
LAZY(int, ippPort, (), ())
LAZY(pwg_media_t*, pwgMediaForPPD, (const char *ppd), (ppd))
LAZY(pwg_media_t*, pwgMediaForPWG, (const char *pwg), (pwg))
LAZY(pwg_media_t*, pwgMediaForSize, (int width, int length), (width, length))

#undef LAZY
