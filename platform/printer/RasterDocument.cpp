/*
 * Turns pages drawn on an image device into a PWG raster stream in an open file. The constructor
 * opens the stream, AddPage sends a header and then the rows of one page, and Close must come
 * last, since only it reports a failure in the final bytes. libcups hands its encoded output to
 * Write, which passes it to the file and records a failure in WriteFailed, shared with AddPage and
 * Close for their messages.
 */
#include "platform/printer/RasterDocument.h"

#include <vector>

#include <cups/raster.h>

#include "platform/graphics/ImageDevice.h"

namespace barcd {

namespace {

// The grey of a 0x00RRGGBB pixel, 0 black to 255 white.
unsigned Grey(std::uint32_t pixel) {
    const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // The weights add up to 1000 and the 500 rounds to nearest: white gives 255, pure red 76.
    return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

}  // namespace

TRasterDocument::TRasterDocument(std::FILE* out, std::string type, const TPrinterMedia& media,
                                 TPrinterResolution resolution)
    : Out(out), Type(std::move(type)), Media(media), Resolution(resolution) {
    // libcups keeps this pointer and passes it back to Write, so the object must stay at one
    // address while the stream is open.
    Raster = cupsRasterOpenIO(Write, this, CUPS_RASTER_WRITE_PWG);
    if (!Raster) throw EPrinterError("cannot start a PWG raster document: " + std::string(cupsRasterErrorString()));
}

TRasterDocument::~TRasterDocument() {
    // Reached with an open stream only when Close was not called, as after an exception; errors
    // are not reported here.
    if (Raster) cupsRasterClose(Raster);
}

ssize_t TRasterDocument::Write(void* self, unsigned char* data, std::size_t size) {
    auto* doc = static_cast<TRasterDocument*>(self);
    // A short write counts as a failure.
    if (std::fwrite(data, 1, size, doc->Out) != size) {
        doc->WriteFailed = true;
        return -1;
    }
    return static_cast<ssize_t>(size);
}

void TRasterDocument::AddPage(const TImageDevice& page) {
    const TImageDevice::TPixels pixels = page.Pixels();
    pwg_media_t media{};
    media.pwg = Media.Name.c_str();
    media.width = Media.Width;
    media.length = Media.Length;
    cups_page_header2_t header;
    if (!cupsRasterInitPWGHeader(&header, &media, Type.c_str(), Resolution.X, Resolution.Y,
                                 "one-sided", nullptr))
        throw EPrinterError("cannot describe a PWG raster page: " +
                            std::string(cupsRasterErrorString()));
    // The page as drawn, which rounds the media to whole pixels.
    header.cupsWidth = static_cast<unsigned>(pixels.Width);
    header.cupsHeight = static_cast<unsigned>(pixels.Height);
    const bool bilevel = header.cupsBitsPerPixel == 1;
    // Follows from the width just replaced, so it must be worked out again. Bits are rounded up to
    // whole bytes: 2481 pixels take 311 bytes in black_1 and 2481 in grey.
    header.cupsBytesPerLine = bilevel ? (header.cupsWidth + 7) / 8 : header.cupsWidth;
    if (!cupsRasterWriteHeader2(Raster, &header))
        throw EPrinterError("cannot write a PWG raster page: " +
                            std::string(WriteFailed ? "the spool cannot be written"
                                                    : cupsRasterErrorString()));
    std::vector<unsigned char> line(header.cupsBytesPerLine);
    for (int y = 0; y < pixels.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixels.Data + static_cast<std::size_t>(y) * pixels.Stride);
        if (bilevel) {
            // The buffer is reused and ink bits are only ever set, so the last row must be cleared
            // first. The leftmost pixel is the highest bit: pixel 10 is 0x20 in byte 1. Grey 127
            // becomes ink, 128 does not.
            std::fill(line.begin(), line.end(), 0);
            for (int x = 0; x < pixels.Width; ++x)
                if (Grey(row[x]) < 128) line[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        } else {
            for (int x = 0; x < pixels.Width; ++x) line[x] = static_cast<unsigned char>(Grey(row[x]));
        }
        if (cupsRasterWritePixels(Raster, line.data(), header.cupsBytesPerLine) == 0)
            throw EPrinterError("cannot write a PWG raster page: the spool cannot be written");
    }
}

void TRasterDocument::Close() {
    // Closing can still call Write, so WriteFailed is read afterwards, and the flush brings out
    // errors held back by the file's buffer. Raster is cleared before the throw so that the
    // destructor does not close it twice.
    cupsRasterClose(Raster);
    Raster = nullptr;
    if (WriteFailed || std::fflush(Out) != 0)
        throw EPrinterError("cannot write the PWG raster document: the spool cannot be written");
}

}  // namespace barcd
