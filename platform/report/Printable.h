#pragma once
// TQRPrintable: what sits on a report band and prints with it. Its Size is its box in the
// report's units, relative to the band; its pixel bounds are that box at the screen's
// resolution, as the designer shows it, and follow each other both ways, except while the
// element is moved to printer pixels to print.
#include "platform/controls/Controls.h"
#include "platform/report/Units.h"
#include "platform/core/Api.h"

namespace barcd {

class TQRBand;
class TQRPrintable;
class TQuickRep;

// Left, top, width and height in report units, as extended-precision values.
class BARCD_API TQRPrintableSize : public TPersistent {
public:
    explicit TQRPrintableSize(TQRPrintable& owner) : Owner(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    long double GetLeft() const;
    long double GetTop() const;
    long double GetWidth() const;
    long double GetHeight() const;
    void SetLeft(long double Value);
    void SetTop(long double Value);
    // EPropertyError for a negative width or height.
    void SetWidth(long double Value);
    void SetHeight(long double Value);

private:
    friend class TQRPrintable;
    BARCD_LOCAL TQRUnit Units() const;

    TQRPrintable& Owner;
    long double LeftMM = 0;
    long double TopMM = 0;
    long double WidthMM = 0;
    long double HeightMM = 0;
};

class BARCD_API TQRPrintable : public TGraphicControl {
public:
    static constexpr TColor DefaultColor = clWhite;

    explicit TQRPrintable(TComponent* AOwner);
    // Published: Size, Color.
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TQRPrintableSize* GetSize() { return &Size; }
    const TQRPrintableSize& GetSize() const { return Size; }

    // A printable sits on a band only; EComponentError names what it was offered.
    void SetParent(TWinControl* value) override;
    void SetParentComponent(TComponent* parent) override;
    TQRBand* ParentBand() const;
    // The report that holds it: its band's report, or none.
    TQuickRep* ParentReport() const;
    // It, or the report that holds it, is being designed.
    bool IsDesignMode() const;

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // The pixel bounds again from Size at the screen's present resolution.
    void UpdateBoundsFromSize();

    // Called by the report before a run.
    virtual void Prepare() {}
    // Called for each printing of its band, the band's place on the page given in report
    // units; draws on the report printer's canvas.
    virtual void Print(long double OffsetX, long double OffsetY) {
        (void)OffsetX;
        (void)OffsetY;
    }

protected:
    // For as long as it lives the element's pixel bounds may hold printer pixels: they no
    // longer change Size.
    class TPrinterBounds {
    public:
        explicit TPrinterBounds(TQRPrintable& p) : P(p), Was(p.KeepSize) {
            P.KeepSize = true;
        }
        ~TPrinterBounds() { P.KeepSize = Was; }
        TPrinterBounds(const TPrinterBounds&) = delete;
        TPrinterBounds& operator=(const TPrinterBounds&) = delete;

    private:
        TQRPrintable& P;
        bool Was;
    };

    // The element's box on the printer's page for a band at (OffsetX, OffsetY), in pixels:
    // each edge converted by the report printer.
    TRect PrinterBox(long double OffsetX, long double OffsetY) const;

private:
    friend class TQRPrintableSize;
    BARCD_LOCAL void SizeChanged();

    TQRPrintableSize Size;
    // While set, bounds changes leave Size alone (Size is setting the bounds, or the
    // element is being printed).
    bool KeepSize = false;
};

}  // namespace barcd
