#pragma once
// TDataSource joins a data set to the data links of data-aware controls. A link hears
// when its data set opens or closes, when the current record moves, when a field's value
// changes and when a record is posted or cancelled. A data source or data set that is
// destroyed under a link leaves the link unbound.
#include <string>
#include <vector>

#include "platform/controls/Component.h"
#include "platform/controls/Controls.h"
#include "platform/controls/OrderedSet.h"
#include "platform/data/DataSet.h"
#include "platform/core/Api.h"

namespace barcd {

class TDataLink;

class BARCD_API TDataSource : public TComponent {
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    TDataSet* GetDataSet() const { return DataSet; }
    void SetDataSet(TDataSet* Value);
    // A disabled data source shows its links an inactive data set.
    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool Value);
    TDataSetState GetState() const {
        return DataSet ? DataSet->GetState() : TDataSetState::dsInactive;
    }

private:
    friend class TDataSet;
    friend class TDataLink;
    BARCD_LOCAL void AddDataLink(TDataLink* link);
    BARCD_LOCAL void RemoveDataLink(TDataLink* link);
    BARCD_LOCAL void DataEvent(TDataEvent event, TField* field);
    BARCD_LOCAL void DataSetGone(TDataSet* dataSet);
    BARCD_LOCAL void UpdateLinks();

    TDataSet* DataSet = nullptr;
    bool Enabled = true;
    // Not owned. A set with an index, so that a data source many controls are bound to
    // (a form of thousands) adds, finds and drops each in constant time.
    TOrderedSet<TDataLink> DataLinks;
};

class BARCD_API TDataLink : public TObject {
public:
    TDataLink() = default;
    ~TDataLink() override;

    TDataSource* GetDataSource() const { return DataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* GetDataSet() const { return DataSource ? DataSource->GetDataSet() : nullptr; }
    // Bound to an enabled data source whose data set is open.
    bool GetActive() const { return Active; }
    bool GetEditing() const { return Editing; }

protected:
    virtual void ActiveChanged() {}
    virtual void EditingChanged() {}
    // The current record's values changed: one field's (Field set) or all (nullptr).
    virtual void RecordChanged(TField* Field) { (void)Field; }
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled() { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }

private:
    friend class TDataSource;
    BARCD_LOCAL void DataEvent(TDataEvent event, TField* field);
    BARCD_LOCAL void UpdateState();

    TDataSource* DataSource = nullptr;
    bool Active = false;
    bool Editing = false;
};

// A link to one field, found by name (without regard to case) in the data set. The field is
// looked up again when the data set opens or closes, when FieldName changes and when the
// data source changes; a name the data set does not have leaves the link without a field.
class BARCD_API TFieldDataLink : public TDataLink {
public:
    const std::string& GetFieldName() const { return FieldName; }
    void SetFieldName(const std::string& Value);
    TField* GetField() const { return Field; }

    // Raised when the bound field's value may have changed, and when the field itself does
    // (also when it becomes none). Sender is the link.
    TNotifyEvent OnDataChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* AField) override;

private:
    BARCD_LOCAL void UpdateField();
    BARCD_LOCAL void SetField(TField* Value);

    std::string FieldName;
    TField* Field = nullptr;
};

}  // namespace barcd
