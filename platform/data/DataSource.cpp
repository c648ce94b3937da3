/*
 * Carries state and events from a data set to the links bound through a source. A change of
 * binding or of Enabled runs UpdateLinks, and each link then works out its own Active and Editing
 * flags and calls a handler when one flips. Other events go through DataEvent, which an inactive
 * link ignores. A field link turns both paths into a new field lookup or an OnDataChange call.
 * Handlers may bind and unbind links meanwhile, so both loops run over a copy of the list.
 */
#include "platform/data/DataSource.h"

namespace barcd {

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    while (!DataLinks.empty()) RemoveDataLink(DataLinks.back());
    if (DataSet) DataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == DataSet) return;
    // Detach and attach in two steps, so every link lets go of the old fields and looks
    // its field up in the new data set.
    if (DataSet) {
        DataSet->RemoveDataSource(this);
        // Cleared before UpdateLinks, because the links reach the data set through this pointer
        // and would otherwise find the old one still open.
        DataSet = nullptr;
        UpdateLinks();
    }
    if (Value) {
        Value->AddDataSource(this);
        DataSet = Value;
        UpdateLinks();
    }
}

void TDataSource::DataSetGone(TDataSet* dataSet) {
    if (dataSet != DataSet) return;
    DataSet->RemoveDataSource(this);
    DataSet = nullptr;
    UpdateLinks();
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == Enabled) return;
    Enabled = Value;
    UpdateLinks();
}

void TDataSource::UpdateLinks() {
    // A handler may take links off: each is asked only while it is still there.
    for (TDataLink* link : DataLinks.ToVector())
        if (DataLinks.Contains(link)) link->UpdateState();
}

void TDataSource::AddDataLink(TDataLink* link) {
    DataLinks.Insert(link);
    link->DataSource = this;
    link->UpdateState();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
    DataLinks.Erase(link);
    // Without a source GetDataSet gives null, so UpdateState turns off whichever flags were on and
    // calls their handlers.
    link->DataSource = nullptr;
    link->UpdateState();
}

void TDataSource::DataEvent(TDataEvent event, TField* field) {
    // Handled apart because TDataLink::DataEvent drops events while the link is inactive; sent
    // that way, the news that a data set has opened would not arrive.
    if (event == TDataEvent::deUpdateState) {
        UpdateLinks();
        return;
    }
    for (TDataLink* link : DataLinks.ToVector())
        if (DataLinks.Contains(link)) link->DataEvent(event, field);
}

TDataLink::~TDataLink() {
    if (DataSource) {
        // Unhook quietly: a link being destroyed calls no handlers of its own.
        DataSource->DataLinks.Erase(this);
        DataSource = nullptr;
    }
}

// A move from one source to another passes through the unbound state, so an active link may see
// ActiveChanged twice.
void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == DataSource) return;
    if (DataSource) DataSource->RemoveDataLink(this);
    if (Value) Value->AddDataLink(this);
}

void TDataLink::UpdateState() {
    TDataSet* dataSet = GetDataSet();
    const bool active = DataSource && DataSource->GetEnabled() && dataSet && dataSet->GetActive();
    if (active != Active) {
        // Stored before the handler runs: TFieldDataLink::UpdateField asks GetActive from inside
        // it.
        Active = active;
        ActiveChanged();
    }
    // Active is tested first, since dataSet may be null when it is false.
    const bool editing = Active && dataSet->GetState() == TDataSetState::dsEdit;
    if (editing != Editing) {
        Editing = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
    if (!Active) return;
    switch (event) {
        case TDataEvent::deFieldChange:
        case TDataEvent::deRecordChange: RecordChanged(field); break;
        case TDataEvent::deDataSetChange: DataSetChanged(); break;
        case TDataEvent::deDataSetScroll: DataSetScrolled(); break;
        case TDataEvent::deLayoutChange: LayoutChanged(); break;
        case TDataEvent::deUpdateState: UpdateState(); break;
    }
}

void TFieldDataLink::SetFieldName(const std::string& Value) {
    if (Value == FieldName) return;
    FieldName = Value;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TField* found = nullptr;
    if (GetActive() && !FieldName.empty()) found = GetDataSet()->FindField(FieldName);
    SetField(found);
}

void TFieldDataLink::SetField(TField* Value) {
    if (Value == Field) return;
    Field = Value;
    // Null stands for the whole record, so this passes the test in RecordChanged even when the
    // link has just lost its field.
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged() { UpdateField(); }

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* AField) {
    if ((AField == nullptr || AField == Field) && OnDataChange) OnDataChange(this);
}

}  // namespace barcd

namespace barcd {

const TClassInfo& TDataSource::ClassInfo() {
    using T = TDataSource;
    static const TClassInfo info{
        "TDataSource",
        &TComponent::ClassInfo(),
        {
            ComponentProperty<&T::GetDataSet, &T::SetDataSet>("DataSet"),
            BooleanProperty<&T::GetEnabled, &T::SetEnabled>("Enabled", true),
        },
        [](TComponent* owner) -> TComponent* { return new TDataSource(owner); }};
    return info;
}

}  // namespace barcd
