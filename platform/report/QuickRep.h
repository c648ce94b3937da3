#pragma once
// A band report: a page, bands stacked down it within the margins, and a data set. Running
// it prints the title band once, the page header and footer on every page, the detail band
// once per record (in columns across the page, then down, when the page has several), and
// the summary band once at the end. A band that does not fit on the page starts a new one.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/data/DataSet.h"
#include "platform/report/Printable.h"
#include "platform/report/QRPrinter.h"
#include "platform/report/Units.h"
#include "platform/core/Api.h"

namespace barcd {

class TQuickRep;

enum class TQRPaperSize { A4, Letter, Custom };
enum class TPrinterOrientation { poPortrait, poLandscape };

// The paper, its margins and the detail band's columns; lengths in the report's units.
class BARCD_API TQRPage : public TPersistent {
public:
    static constexpr TQRPaperSize DefaultPaperSize = TQRPaperSize::A4;
    static constexpr TPrinterOrientation DefaultOrientation = TPrinterOrientation::poPortrait;
    static constexpr long double DefaultMarginMM = 10;
    static constexpr int DefaultColumns = 1;
    static constexpr int MaxColumns = 100;

    explicit TQRPage(TQuickRep& report) : Report(report) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TQRPaperSize GetPaperSize() const { return PaperSize; }
    void SetPaperSize(TQRPaperSize Value) { PaperSize = Value; }
    TPrinterOrientation GetOrientation() const { return Orientation; }
    void SetOrientation(TPrinterOrientation Value) { Orientation = Value; }
    // The paper of a Custom size, as it stands in portrait (0 until set).
    long double GetWidth() const;
    void SetWidth(long double Value);
    long double GetLength() const;
    void SetLength(long double Value);
    long double GetTopMargin() const;
    void SetTopMargin(long double Value);
    long double GetBottomMargin() const;
    void SetBottomMargin(long double Value);
    long double GetLeftMargin() const;
    void SetLeftMargin(long double Value);
    long double GetRightMargin() const;
    void SetRightMargin(long double Value);
    int GetColumns() const { return Columns; }
    void SetColumns(int Value);
    long double GetColumnSpace() const;
    void SetColumnSpace(long double Value);

    // The sheet as it prints, orientation applied, in millimetres; EReportError for a
    // Custom size without one.
    long double PaperWidthMM() const;
    long double PaperLengthMM() const;

private:
    friend class TQuickRep;
    BARCD_LOCAL TQRUnit Units() const;
    // The sheet in portrait.
    BARCD_LOCAL void Sheet(long double& width, long double& length) const;

    TQuickRep& Report;
    TQRPaperSize PaperSize = DefaultPaperSize;
    TPrinterOrientation Orientation = DefaultOrientation;
    long double CustomWidthMM = 0;
    long double CustomLengthMM = 0;
    long double TopMarginMM = DefaultMarginMM;
    long double BottomMarginMM = DefaultMarginMM;
    long double LeftMarginMM = DefaultMarginMM;
    long double RightMarginMM = DefaultMarginMM;
    int Columns = DefaultColumns;
    long double ColumnSpaceMM = 0;
};

enum class TQRBandType { rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary };

class TQRBand;

// A band's height in report units.
class BARCD_API TQRBandSize : public TPersistent {
public:
    explicit TQRBandSize(TQRBand& band) : Band(band) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }
    long double GetHeight() const;
    // EPropertyError for a negative height.
    void SetHeight(long double Value);

private:
    friend class TQRBand;
    TQRBand& Band;
    long double HeightMM = 0;
};

class BARCD_API TQRBand : public TWinControl {
public:
    static constexpr TQRBandType DefaultBandType = TQRBandType::rbTitle;
    static constexpr long double DefaultHeightMM = 10;

    explicit TQRBand(TComponent* AOwner);
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TQRBandType GetBandType() const { return BandType; }
    void SetBandType(TQRBandType Value) { BandType = Value; }
    TQRBandSize* GetSize() { return &Size; }
    const TQRBandSize& GetSize() const { return Size; }
    long double GetHeightMM() const { return Size.HeightMM; }

    // A band sits on a report only; EComponentError names what it was offered.
    void SetParent(TWinControl* value) override;
    void SetParentComponent(TComponent* parent) override;
    TQuickRep* ParentReport() const;
    // The printables on it, in the order they print.
    std::vector<TQRPrintable*> Printables() const;

    // Prints every visible printable with the band at (OffsetX, OffsetY), report units.
    void PrintAt(long double OffsetX, long double OffsetY);
    // Called after each printing of the band.
    std::function<void(TQRBand* Sender)> AfterPrint;

    // Design view: the band's outline, then each printable painting itself.
    void Paint() override;

private:
    TQRBandType BandType = DefaultBandType;
    TQRBandSize Size;
};

class BARCD_API TQuickRep : public TWinControl {
public:
    static constexpr TQRUnit DefaultUnits = TQRUnit::MM;

    explicit TQuickRep(TComponent* AOwner);
    ~TQuickRep() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TQRUnit GetUnits() const { return Units; }
    // Lengths keep their size on paper and are shown in the new units.
    void SetUnits(TQRUnit Value) { Units = Value; }
    TQRPage* GetPage() { return Page.get(); }
    const TQRPage& GetPage() const { return *Page; }
    // The records the detail band prints; none prints it once. Cleared if it goes away.
    TDataSet* GetDataSet() const { return DataSet; }
    void SetDataSet(TDataSet* Value);

    // The printer the report prints on; the printables reach it through their report.
    virtual TQRPrinter& GetQRPrinter() { return *QRPrinter; }

    // The bands on the report, in the order they were placed; a report has one of each type.
    std::vector<TQRBand*> Bands() const;
    TQRBand* BandOfType(TQRBandType type) const;

    // Runs the report on its printer's output file: the data set is opened if it is not
    // (and closed again), every printable prepared, the pages printed. EReportError or
    // EDatabaseError with one line when it cannot; no output is left then.
    void Print();
    // While printing: the page (from 1) and the number of detail records printed so far,
    // the current one included. After a run, the run's totals.
    int GetPageNumber() const { return PageNumber; }
    long GetRecordNumber() const { return RecordNumber; }
    // When the last run began.
    std::time_t GetStartTime() const { return StartTime; }
    bool GetRunning() const { return Running; }

    // The design view: the page at the screen's resolution with its margins and the bands
    // stacked in the order they print, every printable in design mode painting itself.
    // EReportError when the image cannot be made or written.
    void SaveDesignToPng(const std::string& path);
    void Paint() override;

    // The screen's pixels for a length in millimetres.
    static int ScreenPixels(long double mm);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TRun;
    BARCD_LOCAL void CheckLayout() const;
    BARCD_LOCAL void LayOutForDesign();

    TQRUnit Units = DefaultUnits;
    std::unique_ptr<TQRPage> Page;
    TDataSet* DataSet = nullptr;
    std::unique_ptr<TQRPrinter> QRPrinter;
    int PageNumber = 0;
    long RecordNumber = 0;
    std::time_t StartTime = 0;
    bool Running = false;
};

}  // namespace barcd
