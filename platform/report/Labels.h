#pragma once
// Printables that print text: a fixed caption (TQRLabel), a field's value (TQRDBText) and
// what the report knows while it runs (TQRSysData), each in its font, aligned in its box.
#include <string>

#include "platform/data/DataSet.h"
#include "platform/report/Printable.h"
#include "platform/core/Api.h"

namespace barcd {

// A font as reports store it: its size in points, so it prints alike at any resolution.
class BARCD_API TQRFont : public TPersistent {
public:
    static constexpr const char* DefaultName = "Liberation Sans";
    static constexpr int DefaultSize = 10;
    static constexpr TColor DefaultColor = clBlack;
    static constexpr int MaxSize = 500;

    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& Value) { Name = Value; }
    int GetSize() const { return Size; }
    // EPropertyError outside 1 to MaxSize points.
    void SetSize(int Value);
    bool GetBold() const { return Bold; }
    void SetBold(bool Value) { Bold = Value; }
    bool GetItalic() const { return Italic; }
    void SetItalic(bool Value) { Italic = Value; }
    TColor GetColor() const { return Color; }
    void SetColor(TColor Value) { Color = Value; }

    // The canvas font at a vertical resolution.
    TFont At(int pixelsPerInchY) const;

private:
    std::string Name = DefaultName;
    int Size = DefaultSize;
    bool Bold = false;
    bool Italic = false;
    TColor Color = DefaultColor;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class BARCD_API TQRCustomLabel : public TQRPrintable {
public:
    static constexpr TAlignment DefaultAlignment = TAlignment::taLeftJustify;

    explicit TQRCustomLabel(TComponent* AOwner) : TQRPrintable(AOwner) {}
    // Published: Font, Alignment.
    static const TClassInfo& ClassInfo();

    TQRFont* GetFont() { return &Font; }
    const TQRFont& GetFont() const { return Font; }
    TAlignment GetAlignment() const { return Alignment; }
    void SetAlignment(TAlignment Value) { Alignment = Value; }

    // The text (UTF-8) as it prints now; the design view shows DesignText.
    virtual std::string PrintText() const = 0;
    virtual std::string DesignText() const { return PrintText(); }

    void Paint() override;
    void Print(long double OffsetX, long double OffsetY) override;

private:
    // Fills the box with Color and writes the text in it, clipped to it.
    BARCD_LOCAL void DrawText(TCanvasDevice* device, const TRect& box, int pixelsPerInchY,
                  const std::string& text) const;

    TQRFont Font;
    TAlignment Alignment = DefaultAlignment;
};

class BARCD_API TQRLabel : public TQRCustomLabel {
public:
    explicit TQRLabel(TComponent* AOwner);
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    // UTF-8, up to a NUL character.
    const std::string& GetCaption() const { return GetText(); }
    void SetCaption(const std::string& Value) { SetTextBuf(Value.c_str()); }
    std::string PrintText() const override { return GetCaption(); }
};

// The value of a field of a data set, looked up by name when the report is prepared.
class BARCD_API TQRDBText : public TQRCustomLabel {
public:
    explicit TQRDBText(TComponent* AOwner) : TQRCustomLabel(AOwner) {}
    ~TQRDBText() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TDataSet* GetDataSet() const { return DataSet; }
    void SetDataSet(TDataSet* Value);
    const std::string& GetDataField() const { return DataField; }
    void SetDataField(const std::string& Value);
    TField* GetField() const { return Field; }

    void Loaded() override;
    void Prepare() override;
    // The field's value; nothing without a field.
    std::string PrintText() const override;
    std::string DesignText() const override { return DataField; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    BARCD_LOCAL void LookUpField();
    BARCD_LOCAL void SetField(TField* Value);

    TDataSet* DataSet = nullptr;
    std::string DataField;
    TField* Field = nullptr;
};

enum class TQRSysDataType { qrsPageNumber, qrsDate, qrsTime, qrsDateTime, qrsDetailNo };

// Text followed by what the report knows: its page number, the date or time of the run
// (ISO 8601), or the number of the detail record.
class BARCD_API TQRSysData : public TQRCustomLabel {
public:
    static constexpr TQRSysDataType DefaultData = TQRSysDataType::qrsPageNumber;

    explicit TQRSysData(TComponent* AOwner) : TQRCustomLabel(AOwner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TQRSysDataType GetData() const { return Data; }
    void SetData(TQRSysDataType Value) { Data = Value; }
    // Text (UTF-8) is printed before the value.
    void SetText(const std::string& Value) { SetTextBuf(Value.c_str()); }

    std::string PrintText() const override;
    std::string DesignText() const override;

private:
    TQRSysDataType Data = DefaultData;
};

}  // namespace barcd
