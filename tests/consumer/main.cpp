// A program of its own using an installed barcd: draws an EAN-13 at 300 dpi into a PNG.
#include <cstdio>
#include <string>

#include <barcd/Barcd4/PrintBarcode.h>
#include <barcd/platform/graphics/Canvas.h>
#include <barcd/platform/graphics/ImageDevice.h>

// The exit status tells the caller what happened: 2 for a wrong command line, 1 when nothing was
// drawn or the file could not be saved, 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    using namespace barcd;
    constexpr int Dpi = 300;
    TPrintBarcode barcode(nullptr);
    barcode.SetBarCodeType(TBarCodeType::EAN13);
    // Twelve digits, without the check digit.
    barcode.SetText("400638133393");

    TImageDevice image(2 * Dpi, Dpi, Dpi, Dpi);
    TCanvas canvas(&image);
    TDrawReport report;
    barcode.DrawBarCode(&canvas, Dpi, report);
    // Drawing problems arrive in the report and not as an exception, so it is checked before
    // saving; otherwise an empty picture could be written.
    if (!report.Drawn()) {
        std::fprintf(stderr, "nothing drawn: %s\n", report.ProblemText.c_str());
        return 1;
    }
    try {
        image.SavePng(argv[1]);
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%s: EAN-13 %s\n", argv[1], report.EncodedText.c_str());
    return 0;
}
