// A sheet of labels from a SQLite table: a report with a detail band in three columns, on
// each label an EAN-13 bound to the table's "code" field and the product's name under it.
//   label_report OUT.pdf [DATABASE]
// Without a database it makes one beside OUT.pdf (labels.db) with five products.
#include <cstdio>
#include <filesystem>
#include <string>

#include <barcd/Barqr4/QRBarcode.h>
#include <barcd/platform/data/SQLiteDataSets.h>
#include <barcd/platform/data/SQLiteScript.h>
#include <barcd/platform/report/Labels.h>
#include <barcd/platform/report/QuickRep.h>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s out.pdf [database]\n", argv[0]);
        return 2;
    }
    using namespace barcd;
    try {
        std::string db = argc == 3 ? argv[2] : "";
        if (db.empty()) {
            db = (std::filesystem::path(argv[1]).parent_path() / "labels.db").string();
            std::filesystem::remove(db);
            CreateDatabaseFromScript(db, R"(
                CREATE TABLE products (id INTEGER PRIMARY KEY, code TEXT, name TEXT);
                INSERT INTO products VALUES (1, '400638133393', 'Hazelnut spread'),
                  (2, '800310891819', 'Olive oil'), (3, '590123412345', 'Rye bread'),
                  (4, '501234567890', 'Tea'), (5, '401234567890', 'Mustard');)",
                                     "labels.sql");
        }

        TQuickRep report(nullptr);  // owns everything below
        report.SetName("Labels");
        TQRPage& page = *report.GetPage();  // A4, lengths in millimetres
        page.SetColumns(3);
        page.SetColumnSpace(5);

        auto* products = new TSQLiteQuery(&report);
        products->SetName("Products");
        products->SetDatabaseName(db);
        products->SetSQL("SELECT code, name FROM products ORDER BY id");
        report.SetDataSet(products);

        auto* detail = new TQRBand(&report);
        detail->SetParent(&report);
        detail->SetBandType(TQRBandType::rbDetail);  // a band is a title band until told
        detail->GetSize()->SetHeight(40);

        auto* code = new TQRBarcode(&report);
        code->SetName("Code");
        code->SetParent(detail);
        code->GetSize()->SetLeft(5);
        code->GetSize()->SetTop(3);
        code->GetSize()->SetWidth(50);
        code->GetSize()->SetHeight(25);
        code->SetBarCodeType(TBarCodeType::EAN13);
        code->SetDataSet(products);
        code->SetDataField("code");

        auto* name = new TQRDBText(&report);
        name->SetParent(detail);
        name->GetSize()->SetLeft(5);
        name->GetSize()->SetTop(30);
        name->GetSize()->SetWidth(50);
        name->GetSize()->SetHeight(6);
        name->SetDataSet(products);
        name->SetDataField("name");

        report.GetQRPrinter().SetResolution(600);
        report.GetQRPrinter().SetOutputFile(argv[1]);
        report.Print();
        std::printf("%s: %d page, %ld labels\n", argv[1], report.GetPageNumber(),
                    report.GetRecordNumber());
        // What the last label's symbol drew, and what it would say (a field not found, ...).
        for (const auto& w : code->GetPrintReport().Warnings)
            std::fprintf(stderr, "warning: %s\n", w.Text.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
