#pragma once
// TDataSet: a cursor over records with named fields, opened and closed, moved through and
// (where the source allows) edited. Records are read from the source as the cursor moves;
// only a bounded window of recent records is kept, so a forward pass takes flat memory.
// Moving back beyond that window starts the source again from its first record.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/controls/Component.h"
#include "platform/core/Unicode.h"
#include "platform/data/DatabaseError.h"
#include "platform/data/Field.h"
#include "platform/core/Api.h"

namespace barcd {

class TDataSource;

enum class TDataSetState { dsInactive, dsBrowse, dsEdit };

// What a data set tells the data sources (and through them the data links) that use it.
enum class TDataEvent {
    deFieldChange,    // a field's value changed while editing (the field is passed along)
    deRecordChange,   // the current record's values changed
    deDataSetChange,  // the whole view changed: First, Last, Post, Cancel
    deDataSetScroll,  // the current record moved
    deLayoutChange,   // the fields changed
    deUpdateState,    // opened, closed, started or ended editing
};

// Column of a source as it is opened.
struct BARCD_API TFieldDef {
    std::string Name;
    TFieldType DataType = TFieldType::ftString;
};

// One value as the source holds it: text in the data's encoding, or a blob's bytes. A value
// that cannot be read (larger than MaxFieldValueBytes) has no bytes, and Problem says why.
struct BARCD_API TRawValue {
    bool Null = true;
    bool Blob = false;
    std::string Bytes;
    std::string Problem;
};

struct BARCD_API TRawRecord {
    std::vector<TRawValue> Values;
    std::int64_t Key = 0;  // the source's own key (a row id), if it has one
    long Line = 0;         // the line it starts on, for sources that are text files
};

class BARCD_API TDataSet : public TComponent {
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;
    // Published: Encoding, and Active, set once a file's components are all loaded.
    static const TClassInfo& ClassInfo();

    // The encoding of the source's text: "utf-8" (the default), "windows-1252", "latin1" or
    // another that keeps ASCII (see TTextEncoding). EDatabaseError for one it cannot read.
    const std::string& GetEncoding() const { return Encoding.Name(); }
    void SetEncoding(const std::string& Value);
    const TTextEncoding& GetTextEncoding() const { return Encoding; }

    void Open();
    // A record being edited is posted first; if that fails the data set stays open.
    void Close();
    bool GetActive() const { return State != TDataSetState::dsInactive; }
    void SetActive(bool Value);
    TDataSetState GetState() const { return State; }

    void First();
    void Next();
    void Prior();
    void Last();
    // Moves by Distance records (negative: back), stopping at either end; returns the
    // distance actually moved. Moving while editing posts the record first.
    long MoveBy(long Distance);
    bool GetEof() const { return Eof; }
    bool GetBof() const { return Bof; }
    // 1-based; 0 when the data set is closed or empty.
    long GetRecNo() const { return RecNo; }
    long GetRecordCount();
    bool IsEmpty() const { return GetActive() && RecNo == 0; }

    // The fields exist while the data set is open.
    const std::vector<std::unique_ptr<TField>>& GetFields() const { return Fields; }
    int FieldCount() const { return static_cast<int>(Fields.size()); }
    // Names are compared without regard to (ASCII) case. None when there is no such field.
    TField* FindField(std::string_view FieldName) const;
    TField& FieldByName(std::string_view FieldName) const;

    virtual bool CanModify() const { return false; }
    void Edit();
    void Post();
    void Cancel();

    // Records kept for moving back without starting the source again (at least 1).
    std::size_t GetCacheSize() const { return CacheSize; }
    void SetCacheSize(std::size_t Value) { CacheSize = Value < 1 ? 1 : Value; }

    // How messages name this data set: its database or file, and a table if it has one.
    virtual std::string Describe() const = 0;

    // Called by fields.
    void CheckEditing(const TField& field) const;
    void FieldChanged(TField& field);

protected:
    // The source's part. OpenCursor returns the columns; FetchRecord the next record (false
    // at the end); RewindCursor goes back before the first; CountRecords counts them all
    // without moving the cursor.
    virtual std::vector<TFieldDef> OpenCursor() = 0;
    virtual bool FetchRecord(TRawRecord& record) = 0;
    virtual void RewindCursor() = 0;
    virtual void CloseCursor() = 0;
    virtual long CountRecords() = 0;
    // Writes the changed values (in field order; unchanged ones are not in the list) of the
    // current record and returns the record as the source now holds it.
    struct TChange {
        int Index;
        TRawValue Value;
    };
    virtual TRawRecord PostRecord(const TRawRecord& current, const std::vector<TChange>& changes);

    [[noreturn]] void Fail(const std::string& message) const;
    // Settings that choose the source cannot change while the data set is open.
    void CheckInactive(const char* setting) const;

private:
    friend class TDataSource;
    BARCD_LOCAL void AddDataSource(TDataSource* source);
    BARCD_LOCAL void RemoveDataSource(TDataSource* source);
    BARCD_LOCAL void DataEvent(TDataEvent event, TField* field);

    BARCD_LOCAL bool FetchTo(long recNo);
    BARCD_LOCAL void FetchToEnd();
    BARCD_LOCAL bool MoveTo(long recNo);  // false (nothing changed) when there is no such record
    BARCD_LOCAL void LoadFields(const TRawRecord& record);
    BARCD_LOCAL void CheckActive() const;
    BARCD_LOCAL void CheckBrowseMode();
    BARCD_LOCAL void ResetCursorState();

    TDataSetState State = TDataSetState::dsInactive;
    TTextEncoding Encoding;
    std::vector<std::unique_ptr<TField>> Fields;
    std::vector<TDataSource*> DataSources;
    long RecNo = 0;
    bool Eof = true;
    bool Bof = true;
    TRawRecord Current;

    // Records SourcePos - Window.size() + 1 .. SourcePos, as fetched since the last rewind.
    std::deque<TRawRecord> Window;
    std::size_t CacheSize = 256;
    long SourcePos = 0;
    bool SourceAtEnd = false;
    long KnownCount = -1;
};

}  // namespace barcd
