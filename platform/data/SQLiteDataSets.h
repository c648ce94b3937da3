#pragma once
// Data sets over SQLite database files. Opening never creates a database: a missing file is
// refused. A locked database is waited for BusyTimeoutMs, then reported.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/data/DataSet.h"
#include "platform/core/Api.h"

namespace barcd {

class BARCD_API TSQLiteDataSet : public TDataSet {
public:
    explicit TSQLiteDataSet(TComponent* AOwner) : TDataSet(AOwner) {}
    static const TClassInfo& ClassInfo();

    const std::string& GetDatabaseName() const { return DatabaseName; }
    void SetDatabaseName(const std::string& Value);
    int GetBusyTimeoutMs() const { return BusyTimeoutMs; }
    void SetBusyTimeoutMs(int Value) { BusyTimeoutMs = Value < 0 ? 0 : Value; }

protected:
    std::string DatabaseName;
    int BusyTimeoutMs = 5000;
};

// A parameter's value: NULL, an integer, a real, a text (UTF-8) or a blob's bytes.
struct BARCD_API TBlob {
    std::string Bytes;
};
using TParamValue = std::variant<std::monostate, std::int64_t, double, std::string, TBlob>;

// Values for the SQL's named parameters (":code", "@code" or "$code" are all "code").
class BARCD_API TParams {
public:
    void SetAsString(const std::string& Name, std::string Utf8) { Set(Name, std::move(Utf8)); }
    void SetAsInteger(const std::string& Name, std::int64_t Value) { Set(Name, Value); }
    void SetAsFloat(const std::string& Name, double Value) { Set(Name, Value); }
    void SetAsBlob(const std::string& Name, std::string Bytes) { Set(Name, TBlob{std::move(Bytes)}); }
    void SetNull(const std::string& Name) { Set(Name, std::monostate{}); }
    void Set(const std::string& Name, TParamValue Value);
    const TParamValue* Find(const std::string& Name) const;
    const std::map<std::string, TParamValue>& Values() const { return Items; }
    void Clear() { Items.clear(); }

private:
    std::map<std::string, TParamValue> Items;
};

// Exactly one statement that only reads; parameters are bound by SQLite, never pasted into
// the SQL. Read-only.
class BARCD_API TSQLiteQuery final : public TSQLiteDataSet {
public:
    explicit TSQLiteQuery(TComponent* AOwner);
    ~TSQLiteQuery() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    const std::string& GetSQL() const { return SQL; }
    void SetSQL(const std::string& Value);
    // Read when the query opens.
    TParams& Params() { return ParamValues; }

    std::string Describe() const override;

protected:
    std::vector<TFieldDef> OpenCursor() override;
    bool FetchRecord(TRawRecord& record) override;
    void RewindCursor() override;
    void CloseCursor() override;
    long CountRecords() override;

private:
    struct TCursor;
    std::string SQL;
    TParams ParamValues;
    std::unique_ptr<TCursor> Cursor;
};

// One table, read in row id order and editable: Post writes the changed fields with one
// parameterised UPDATE by row id, in a transaction.
class BARCD_API TSQLiteTable final : public TSQLiteDataSet {
public:
    explicit TSQLiteTable(TComponent* AOwner);
    ~TSQLiteTable() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& ClassType() const override { return ClassInfo(); }

    const std::string& GetTableName() const { return TableName; }
    void SetTableName(const std::string& Value);

    bool CanModify() const override { return true; }
    std::string Describe() const override;

protected:
    std::vector<TFieldDef> OpenCursor() override;
    bool FetchRecord(TRawRecord& record) override;
    void RewindCursor() override;
    void CloseCursor() override;
    long CountRecords() override;
    TRawRecord PostRecord(const TRawRecord& current, const std::vector<TChange>& changes) override;

private:
    struct TCursor;
    std::string TableName;
    std::unique_ptr<TCursor> Cursor;
};

}  // namespace barcd
