// One symbol to a PNG and an SVG file, each in one call: an EAN-13 at 300 dpi, sized for
// the type's module, as `barcd render` draws it.
//   one_symbol OUT [TYPE TEXT]     writes OUT.png and OUT.svg
// A text the symbol would not carry as given (a wrong check digit, a letter in an EAN) is
// refused: nothing is written and the program says why.
#include <cstdio>
#include <string>

#include <barcd/Barcode.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s out [type text]\n", argv[0]);
        return 2;
    }
    barcd::SymbolSpec spec;
    spec.Type = argc == 4 ? argv[2] : "EAN13";
    spec.Text = argc == 4 ? argv[3] : "400638133393";  // the check digit is added
    spec.Dpi = 300;  // pixels per inch of the PNG; the SVG's unit is 1/300 inch

    for (const char* extension : {".png", ".svg"}) {
        const std::string path = argv[1] + std::string(extension);
        // The format is the extension's; spec.Format names one for any other path.
        const barcd::RenderResult result = barcd::Render(spec, path.c_str());
        for (std::size_t i = 0; i < result.WarningCount(); ++i)
            std::fprintf(stderr, "warning: %s\n", result.Warning(i).Text);
        if (!result) {
            std::fprintf(stderr, "%s: %s (%s)\n", path.c_str(), result.Problem(),
                         result.Verdict());
            return 1;
        }
        std::printf("%s: %s, %d x %d pixels at %d dpi, %s\n", path.c_str(),
                    result.EncodedText(), result.Width(), result.Height(), result.Dpi(),
                    result.Note());
    }
    return 0;
}
