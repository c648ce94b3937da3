/*
 * Turns a printer's IPP attribute reply into a TPrinterCapabilities. Small readers each fetch one
 * kind of value and give an empty, zero or caller-chosen result when the attribute is absent or of
 * another type, so a sparse reply still yields a usable record. ReadCapabilities calls them in
 * turn and leaves paper to ReadMedia, which merges the detailed media database, the plain media
 * names and the default into one list without repeated names. The reply is only read here and
 * stays the caller's to free.
 */
#include "platform/printer/PrinterAttributes.h"

#include <algorithm>
#include <cmath>

#include <cups/cups.h>

namespace barcd {

namespace {

// IPP_TAG_ZERO accepts any value type; a value that is not a string comes back null and is read as
// empty.
std::string String(ipp_t* message, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_ZERO);
    const char* value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return value ? value : "";
}

// A range does not match the integer tag, so it yields otherwise; ReadMediaCol relies on this.
int Integer(ipp_t* message, const char* name, int otherwise) {
    ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_INTEGER);
    return attr ? ippGetInteger(attr, 0) : otherwise;
}

// The collection still belongs to the message, so it must not be freed and is valid only as long
// as the message is.
ipp_t* Collection(ipp_t* message, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_BEGIN_COLLECTION);
    return attr ? ippGetCollection(attr, 0) : nullptr;
}

TPrinterResolution ResolutionAt(ipp_attribute_t* attr, int i) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(attr, i, &y, &units);
    // Dots per centimetre become dots per inch, rounded: 118 x 2.54 = 299.72 gives 300.
    if (units == IPP_RES_PER_CM)
        return {static_cast<int>(std::lround(x * 2.54)), static_cast<int>(std::lround(y * 2.54))};
    return {x, y};
}

std::vector<TPrinterResolution> Resolutions(ipp_t* message, const char* name) {
    std::vector<TPrinterResolution> list;
    ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_RESOLUTION);
    for (int i = 0; attr && i < ippGetCount(attr); ++i) {
        const TPrinterResolution r = ResolutionAt(attr, i);
        // Drops unusable and repeated values but keeps the printer's order.
        if (r.X > 0 && r.Y > 0 && std::find(list.begin(), list.end(), r) == list.end())
            list.push_back(r);
    }
    return list;
}

// The smallest margin of a side other than none (none is borderless printing, which a job
// has to ask for), for media the printer names without their margins.
int SupportedMargin(ipp_t* message, const char* name) {
    ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_INTEGER);
    int margin = 0;
    for (int i = 0; attr && i < ippGetCount(attr); ++i) {
        const int m = ippGetInteger(attr, i);
        // A margin of 0 means none found yet: 0, 500, 423 gives 423, and a list of zeros leaves 0.
        if (m > 0 && (margin == 0 || m < margin)) margin = m;
    }
    return margin;
}

// A media-col collection: its size (a fixed one; ranges are custom sizes), name and margins.
bool ReadMediaCol(ipp_t* col, TPrinterMedia& media) {
    ipp_t* size = Collection(col, "media-size");
    if (!size) return false;
    // A custom size gives its dimensions as ranges, which Integer reads as 0, so the check below
    // refuses it. Sizes are in hundredths of a millimetre: A4 is 21000 x 29700.
    media.Width = Integer(size, "x-dimension", 0);
    media.Length = Integer(size, "y-dimension", 0);
    if (media.Width <= 0 || media.Length <= 0) return false;
    media.Name = String(col, "media-size-name");
    if (media.Name.empty()) {
        // A size without a name takes the standard PWG name if libcups finds one; otherwise 12300
        // x 45600 becomes "custom_12300x45600hmm".
        const pwg_media_t* known = pwgMediaForSize(media.Width, media.Length);
        media.Name = known ? known->pwg
                           : "custom_" + std::to_string(media.Width) + "x" +
                                 std::to_string(media.Length) + "hmm";
    }
    media.Left = Integer(col, "media-left-margin", 0);
    media.Right = Integer(col, "media-right-margin", 0);
    media.Top = Integer(col, "media-top-margin", 0);
    media.Bottom = Integer(col, "media-bottom-margin", 0);
    return true;
}

// The first entry of a name wins and keeps its margins, so the order in which ReadMedia adds its
// sources matters.
void AddMedia(std::vector<TPrinterMedia>& list, const TPrinterMedia& media) {
    for (const TPrinterMedia& m : list)
        if (m.Name == media.Name) return;  // the same size from another tray
    list.push_back(media);
}

// The database goes first because its entries carry their own margins. Names from media-supported
// then add what it lacks, with borrowed margins, and the default is added last so that it is in
// the list even if neither source had it.
void ReadMedia(ipp_t* response, TPrinterCapabilities& caps) {
    ipp_attribute_t* database =
        ippFindAttribute(response, "media-col-database", IPP_TAG_BEGIN_COLLECTION);
    for (int i = 0; database && i < ippGetCount(database); ++i) {
        TPrinterMedia media;
        if (ReadMediaCol(ippGetCollection(database, i), media)) AddMedia(caps.Media, media);
    }
    TPrinterMedia fallback;
    const bool hasDefault = [&] {
        ipp_t* col = Collection(response, "media-col-default");
        return col && ReadMediaCol(col, fallback);
    }();
    // ReadMediaCol fails before it touches the margins, so all four are filled here. With a usable
    // default, its own margins serve for the media known only by name.
    if (!hasDefault) {
        fallback.Left = SupportedMargin(response, "media-left-margin-supported");
        fallback.Right = SupportedMargin(response, "media-right-margin-supported");
        fallback.Top = SupportedMargin(response, "media-top-margin-supported");
        fallback.Bottom = SupportedMargin(response, "media-bottom-margin-supported");
    }
    // Media named only by keyword take their size from the name.
    for (const std::string& name : Keywords(response, "media-supported")) {
        // A self-describing name holds its size: "iso_a4_210x297mm" gives 21000 x 29700. A name
        // that yields no size is skipped.
        const pwg_media_t* known = pwgMediaForPWG(name.c_str());
        if (!known || known->width <= 0 || known->length <= 0) continue;
        // Only the margins survive from the copy; name and size are replaced below.
        TPrinterMedia media = fallback;
        media.Name = name;
        media.Width = known->width;
        media.Length = known->length;
        AddMedia(caps.Media, media);
    }
    if (hasDefault) {
        AddMedia(caps.Media, fallback);
        caps.DefaultMedia = fallback.Name;
    } else {
        caps.DefaultMedia = String(response, "media-default");
    }
}

}  // namespace

// The first two names are attribute groups. The database is asked for by name because IPP printers
// leave it out of group replies. The vector is static, so the reference and the pointers in it
// stay valid.
const std::vector<const char*>& RequestedPrinterAttributes() {
    static const std::vector<const char*> names = {"printer-description", "job-template",
                                                   "media-col-database"};
    return names;
}

// Collects the string values in the printer's order; a missing attribute gives an empty list.
std::vector<std::string> Keywords(ipp_t* message, const char* name) {
    std::vector<std::string> values;
    ipp_attribute_t* attr = ippFindAttribute(message, name, IPP_TAG_ZERO);
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
        if (const char* value = ippGetString(attr, i, nullptr)) values.emplace_back(value);
    return values;
}

// Where the state, accepting-jobs or copies attribute is missing, the field keeps the default the
// structure gives it.
TPrinterCapabilities ReadCapabilities(ipp_t* response) {
    TPrinterCapabilities caps;
    caps.Name = String(response, "printer-name");
    caps.Info = String(response, "printer-info");
    caps.Location = String(response, "printer-location");
    caps.MakeAndModel = String(response, "printer-make-and-model");
    if (ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        caps.State = ippEnumString("printer-state", ippGetInteger(state, 0));
    caps.StateReasons = Keywords(response, "printer-state-reasons");
    if (ipp_attribute_t* accepting =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        caps.AcceptingJobs = ippGetBoolean(accepting, 0) != 0;

    caps.Resolutions = Resolutions(response, "printer-resolution-supported");
    const std::vector<TPrinterResolution> defaults =
        Resolutions(response, "printer-resolution-default");
    // The default goes through the same filter as the supported list, so a zero or negative one is
    // ignored.
    if (!defaults.empty()) caps.DefaultResolution = defaults.front();
    caps.RasterResolutions = Resolutions(response, "pwg-raster-document-resolution-supported");
    caps.RasterTypes = Keywords(response, "pwg-raster-document-type-supported");
    caps.DocumentFormats = Keywords(response, "document-format-supported");
    caps.ColorModes = Keywords(response, "print-color-mode-supported");
    caps.DefaultColorMode = String(response, "print-color-mode-default");
    if (ipp_attribute_t* copies = ippFindAttribute(response, "copies-supported", IPP_TAG_RANGE)) {
        int upper = 1;
        // The call returns the lower bound and writes the upper one through the pointer: a range
        // of 1-99 gives CopiesMin 1 and CopiesMax 99.
        caps.CopiesMin = ippGetRange(copies, 0, &upper);
        caps.CopiesMax = upper;
    }
    ReadMedia(response, caps);
    return caps;
}

}  // namespace barcd
