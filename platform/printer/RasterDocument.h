#pragma once
// A PWG raster document written through libcups' raster API: pages drawn on an image device,
// sent as 1-bit black (black_1) or 8-bit grey (sgray_8) at the printer's resolution.
#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>

#include "platform/printer/PrinterInfo.h"
#include "platform/core/Api.h"

typedef struct _cups_raster_s cups_raster_t;

namespace barcd {

class TImageDevice;

class BARCD_API TRasterDocument {
public:
    // Written into the file, which must outlive the document.
    TRasterDocument(std::FILE* out, std::string type, const TPrinterMedia& media,
                    TPrinterResolution resolution);
    ~TRasterDocument();
    TRasterDocument(const TRasterDocument&) = delete;
    TRasterDocument& operator=(const TRasterDocument&) = delete;

    // The page's pixels, each row turned to grey and, for black_1, to ink or none.
    // EPrinterError when the document cannot be written.
    void AddPage(const TImageDevice& page);
    // Writes what libcups still holds; EPrinterError when it cannot be written.
    void Close();

private:
    BARCD_LOCAL static ssize_t Write(void* self, unsigned char* data, std::size_t size);

    std::FILE* Out;
    cups_raster_t* Raster = nullptr;
    std::string Type;
    TPrinterMedia Media;
    TPrinterResolution Resolution;
    bool WriteFailed = false;
};

}  // namespace barcd
