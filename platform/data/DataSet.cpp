/*
 * Keeps a current record and its fields in step with a source that can only be read forward or
 * restarted. Moves go through MoveTo, which has FetchTo bring the record into the window, loads
 * the fields from it and then updates RecNo; the attached data sources are told through DataEvent.
 * Window, SourcePos, SourceAtEnd and KnownCount describe the source's place, while Current and
 * RecNo describe the cursor's. Edits live in the fields until Post hands the changed ones to
 * PostRecord or Cancel reloads them from Current. Moving or closing posts an open edit first.
 */
#include "platform/data/DataSet.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/core/SameText.h"
#include "platform/data/DataSource.h"

namespace barcd {


TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
    // The derived source is gone already: tell the links, then let the data sources go.
    if (GetActive()) {
        State = TDataSetState::dsInactive;
        DataEvent(TDataEvent::deUpdateState, nullptr);
    }
    auto sources = DataSources;
    for (TDataSource* source : sources) source->DataSetGone(this);
    Fields.clear();
}

void TDataSet::SetEncoding(const std::string& Value) {
    CheckInactive("Encoding");
    auto found = TTextEncoding::Find(Value);
    if (!found)
        Fail("\"" + Value + "\" is not an encoding text can be read in (utf-8, windows-1252, latin1, or "
             "another that keeps ASCII as it is)");
    Encoding = std::move(*found);
}

void TDataSet::SetActive(bool Value) {
    if (Value) Open();
    else Close();
}

void TDataSet::ResetCursorState() {
    Window.clear();
    SourcePos = 0;
    SourceAtEnd = false;
    KnownCount = -1;
    RecNo = 0;
    Eof = true;
    Bof = true;
    Current = {};
}

// The data set is made active before its first record is read, and a failure there is undone in
// full, so it ends up closed with no fields. In an empty source MoveTo(1) returns false, and Eof
// and Bof both stay true with RecNo 0.
void TDataSet::Open() {
    if (GetActive()) return;
    std::vector<TFieldDef> defs = OpenCursor();
    Fields.clear();
    for (std::size_t i = 0; i < defs.size(); ++i)
        Fields.push_back(std::make_unique<TField>(*this, defs[i].Name, defs[i].DataType,
                                                  static_cast<int>(i)));
    ResetCursorState();
    State = TDataSetState::dsBrowse;
    try {
        if (MoveTo(1)) Eof = false;
    } catch (...) {
        State = TDataSetState::dsInactive;
        Fields.clear();
        CloseCursor();
        ResetCursorState();
        throw;
    }
    DataEvent(TDataEvent::deUpdateState, nullptr);
}

void TDataSet::Close() {
    if (!GetActive()) return;
    // Posting comes first because it needs the open source; if it throws, nothing has been closed
    // yet.
    CheckBrowseMode();
    State = TDataSetState::dsInactive;
    DataEvent(TDataEvent::deUpdateState, nullptr);  // links let go of the fields
    CloseCursor();
    Fields.clear();
    ResetCursorState();
}

void TDataSet::CheckActive() const {
    if (!GetActive()) Fail("the data set is not open");
}

void TDataSet::CheckInactive(const char* setting) const {
    if (GetActive()) Fail(std::string("close the data set before changing its ") + setting);
}

void TDataSet::CheckBrowseMode() {
    if (State == TDataSetState::dsEdit) Post();
}

void TDataSet::Fail(const std::string& message) const {
    throw EDatabaseError(Describe() + ": " + message);
}

// The window holds the last records read, ending at SourcePos: with SourcePos 300 and 256 records
// kept it starts at 45. Asking for 290 then reads nothing, 301 reads one more, and 40 rewinds and
// reads 1 to 40 again. False means recNo is below 1 or past the last record.
bool TDataSet::FetchTo(long recNo) {
    if (recNo < 1) return false;
    const long first = SourcePos - static_cast<long>(Window.size()) + 1;
    if (!Window.empty() && recNo >= first && recNo <= SourcePos) return true;
    if (recNo <= SourcePos) {  // behind the window: start the source again
        RewindCursor();
        Window.clear();
        SourcePos = 0;
        SourceAtEnd = false;
    }
    while (SourcePos < recNo) {
        if (SourceAtEnd) return false;
        TRawRecord record;
        if (!FetchRecord(record)) {
            SourceAtEnd = true;
            KnownCount = SourcePos;
            return false;
        }
        ++SourcePos;
        Window.push_back(std::move(record));
        if (Window.size() > CacheSize) Window.pop_front();
    }
    return true;
}

void TDataSet::FetchToEnd() {
    // Both conditions are needed: GetRecordCount can set KnownCount while the source is still
    // midway, and a rewind clears SourceAtEnd while the count stays. The loop ends when FetchTo
    // meets the end, which sets KnownCount.
    if (KnownCount >= 0 && SourceAtEnd) return;
    while (FetchTo(SourcePos + 1)) {
    }
}

void TDataSet::LoadFields(const TRawRecord& record) {
    // Copied as they are: text is converted only when a field is read.
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        if (i >= record.Values.size()) {
            Fields[i]->Load(true, {});
            continue;
        }
        const TRawValue& raw = record.Values[i];
        Fields[i]->Load(raw.Null, raw.Bytes, raw.Problem);
    }
}

bool TDataSet::MoveTo(long recNo) {
    if (!FetchTo(recNo)) return false;
    const long first = SourcePos - static_cast<long>(Window.size()) + 1;
    const TRawRecord& record = Window[static_cast<std::size_t>(recNo - first)];
    LoadFields(record);
    Current = record;
    RecNo = recNo;
    return true;
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    if (MoveTo(1)) {
        Eof = false;
    } else {
        RecNo = 0;
        for (auto& f : Fields) f->Load(true, {});
        Eof = true;
    }
    Bof = true;
    DataEvent(TDataEvent::deDataSetChange, nullptr);
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    FetchToEnd();
    if (KnownCount > 0) {
        MoveTo(KnownCount);
        Bof = false;
    }
    Eof = true;
    DataEvent(TDataEvent::deDataSetChange, nullptr);
}

void TDataSet::Next() { MoveBy(1); }

void TDataSet::Prior() { MoveBy(-1); }

// Eof is set by trying to pass the last record, not by reaching it. With 10 records and RecNo 8,
// MoveBy(5) lands on 10, returns 2 and sets Eof; MoveBy(2) also lands on 10 but leaves Eof false.
// Going back, MoveBy(-4) from 5 stops at 1 with Bof false, while MoveBy(-5) stops there and sets
// it.
long TDataSet::MoveBy(long Distance) {
    CheckActive();
    CheckBrowseMode();
    if (Distance == 0 || RecNo == 0) return 0;
    if ((Distance > 0 && Eof) || (Distance < 0 && Bof)) return 0;
    const long from = RecNo;
    const bool oldEof = Eof, oldBof = Bof;
    Eof = Bof = false;
    try {
        if (Distance > 0) {
            // Compared this way round so that the sum cannot overflow; a huge Distance becomes
            // LONG_MAX, which reads on to the end.
            const long target = Distance > LONG_MAX - from ? LONG_MAX : from + Distance;
            if (!MoveTo(target)) {
                FetchToEnd();
                if (KnownCount > from) MoveTo(KnownCount);
                Eof = true;
            }
        } else {
            long target = Distance < 1 - from ? 0 : from + Distance;
            if (target < 1) {
                target = 1;
                Bof = true;
            }
            MoveTo(target);
        }
    } catch (...) {
        // RecNo needs no restoring, because MoveTo sets it last, after the fetch that can throw.
        Eof = oldEof;
        Bof = oldBof;
        throw;
    }
    const long moved = RecNo - from;
    if (moved != 0) DataEvent(TDataEvent::deDataSetScroll, nullptr);
    return moved;
}

long TDataSet::GetRecordCount() {
    if (!GetActive()) return 0;
    // KnownCount is -1 until the records are counted or a read reaches the end; after that it is
    // reused until the data set closes.
    if (KnownCount < 0) KnownCount = CountRecords();
    return KnownCount;
}

TField* TDataSet::FindField(std::string_view FieldName) const {
    for (const auto& f : Fields)
        if (SameText(f->GetFieldName(), FieldName)) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(std::string_view FieldName) const {
    if (TField* f = FindField(FieldName)) return *f;
    if (!GetActive()) Fail("no field \"" + std::string(FieldName) + "\": the data set is not open");
    Fail("no field \"" + std::string(FieldName) + "\"");
}

void TDataSet::Edit() {
    CheckActive();
    if (State == TDataSetState::dsEdit) return;
    if (!CanModify()) Fail("the data set is read-only");
    if (RecNo == 0) Fail("there is no record to edit");
    State = TDataSetState::dsEdit;
    DataEvent(TDataEvent::deUpdateState, nullptr);
}

void TDataSet::CheckEditing(const TField& field) const {
    if (State != TDataSetState::dsEdit)
        Fail("field \"" + field.GetFieldName() +
             "\" can only be changed while the data set is being edited");
}

void TDataSet::FieldChanged(TField& field) { DataEvent(TDataEvent::deFieldChange, &field); }

TRawRecord TDataSet::PostRecord(const TRawRecord&, const std::vector<TChange>&) {
    Fail("the data set is read-only");
}

// Collects the modified fields before anything is written, so a value that cannot be encoded
// throws with the record still being edited. With no changes PostRecord is not called, but the
// state change and both events still follow.
void TDataSet::Post() {
    if (State != TDataSetState::dsEdit) return;
    std::vector<TChange> changes;
    for (const auto& f : Fields) {
        if (!f->GetModified()) continue;
        TRawValue v;
        v.Null = f->IsNull();
        v.Blob = f->GetDataType() == TFieldType::ftBlob;
        std::string problem;
        if (!v.Null && !f->EncodedValue(v.Bytes, problem))
            Fail("field \"" + f->GetFieldName() + "\": " + problem);
        changes.push_back({f->GetIndex(), std::move(v)});
    }
    if (!changes.empty()) {
        TRawRecord written = PostRecord(Current, changes);  // on failure: still editing
        const long first = SourcePos - static_cast<long>(Window.size()) + 1;
        // The record may have left the window, since reading ahead drops old ones. If it is there,
        // its copy is replaced so that moving back to it loads the written values.
        if (!Window.empty() && RecNo >= first && RecNo <= SourcePos)
            Window[static_cast<std::size_t>(RecNo - first)] = written;
        Current = std::move(written);
        LoadFields(Current);
    }
    for (auto& f : Fields) f->Modified = false;
    State = TDataSetState::dsBrowse;
    DataEvent(TDataEvent::deUpdateState, nullptr);
    DataEvent(TDataEvent::deDataSetChange, nullptr);
}

void TDataSet::Cancel() {
    if (State != TDataSetState::dsEdit) return;
    LoadFields(Current);
    State = TDataSetState::dsBrowse;
    DataEvent(TDataEvent::deUpdateState, nullptr);
    DataEvent(TDataEvent::deDataSetChange, nullptr);
}

void TDataSet::AddDataSource(TDataSource* source) {
    if (std::find(DataSources.begin(), DataSources.end(), source) == DataSources.end())
        DataSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource* source) {
    DataSources.erase(std::remove(DataSources.begin(), DataSources.end(), source),
                      DataSources.end());
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
    auto sources = DataSources;  // a handler may detach a source
    // Each source is looked up again before its call, because one detached by an earlier handler
    // may no longer exist.
    for (TDataSource* source : sources)
        if (std::find(DataSources.begin(), DataSources.end(), source) != DataSources.end())
            source->DataEvent(event, field);
}

}  // namespace barcd

namespace barcd {

const TClassInfo& TDataSet::ClassInfo() {
    using T = TDataSet;
    // Active is applied after loading because opening locks the settings: SetEncoding, like other
    // setters that call CheckInactive, throws on an open data set.
    static const TClassInfo info{
        "TDataSet",
        &TComponent::ClassInfo(),
        {StringProperty<&T::GetEncoding, &T::SetEncoding>("Encoding", std::string("utf-8")),
         AfterLoaded(BooleanProperty<&T::GetActive, &T::SetActive>("Active", false))}};
    return info;
}

}  // namespace barcd
