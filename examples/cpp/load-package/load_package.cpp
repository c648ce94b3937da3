// A host program of its own that knows no component: it loads the installed package, makes a
// TPrintBarcode by its class name, sets it up through its published properties and paints it
// on a form into a PNG.
//   load_package OUT.png [PACKAGE]
#include <cstdio>
#include <memory>
#include <string>

#include <barcd/platform/controls/Controls.h>
#include <barcd/platform/controls/Screen.h>
#include <barcd/platform/package/Package.h>

#ifndef BARCD_PACKAGE_FILE
#define BARCD_PACKAGE_FILE ""
#endif

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s out.png [package]\n", argv[0]);
        return 2;
    }
    using namespace barcd;
    const std::string file = argc == 3 ? argv[2] : BARCD_PACKAGE_FILE;
    try {
        Screen.SetPixelsPerInch(300);
        TPackagePtr package(&LoadPackage(file));
        {
            TForm form(nullptr);
            form.SetBounds(0, 0, 900, 400);
            TComponent* barcode = CreateComponent("TPrintBarcode", &form);
            const TClassInfo& info = barcode->ClassType();
            const TPropertyInfo* type = info.Find("BarCodeType");
            type->Set(*barcode, *type->EnumValue("EAN13"));
            info.Find("Text")->Set(*barcode, std::string("400638133393"));
            info.Find("Left")->Set(*barcode, std::int64_t{60});
            info.Find("Top")->Set(*barcode, std::int64_t{60});
            dynamic_cast<TControl&>(*barcode).SetParent(&form);
            form.PaintSettled();
            form.SaveToPng(argv[1]);
        }  // the form and its barcode go before the package does
        std::printf("%s: a %s from %s\n", argv[1], "TPrintBarcode", file.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
