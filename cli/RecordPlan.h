#pragma once
// The first pass of a run over records, before anything is drawn or written: every
// record's type and file name, names that would meet refused. What it keeps is a few bytes
// a record at most, so a run of any length takes the same memory: each record's type only
// when the data names it, the reasons of the records that cannot be drawn, and no file
// names (a record's name is made again when it is drawn).
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/FileNames.h"
#include "render/TypeNames.h"
#include "platform/data/DataSet.h"

namespace barcd::cli {

class TBoundData;

// Moves the cursor to record k. EDatabaseError saying why when it cannot be read; the
// cursor then stays where it was, and a later record can still be reached.
void MoveToRecord(TDataSet& data, long k);

struct TPlanRequest {
    std::optional<TTypeChoice> Type;  // every record's, or none with TypeField
    std::string TypeField;            // the field naming each record's type
    std::string CaptionField;         // needed in the data when given
    const TNamePattern* Names = nullptr;  // the file names, when the run makes them
    std::string OutDir;                   // where they go, for messages
};

class TRecordPlan {
public:
    // Reads every record of data once. EUsage for a field the data does not have, EFailed
    // for two records whose files would have one name.
    TRecordPlan(const TPlanRequest& request, TBoundData& data);

    long Size() const { return Count; }
    const std::string& DataName() const { return Described; }
    // With no record: why, as the data options say it ("...: the query returned no records").
    const std::string& NoRecords() const { return Empty; }
    TTypeChoice Type(long k) const;
    // Why record k cannot be drawn; empty when it can.
    const std::string& Error(long k) const;
    // Record k could not be read at all.
    bool Unreadable(long k) const;
    // Record k's file name; the cursor must be on it.
    std::string NameOf(long k, TDataSet& data) const;
    // The path a name is written to, for messages.
    std::string Where(const std::string& name) const;

private:
    void PlanRecord(long k, TDataSet& data, std::vector<std::uint64_t>& hashes);
    void CheckNamesApart(TDataSet& data, std::vector<std::uint64_t> hashes);
    void SetError(long k, std::string why, bool unreadable = false);
    std::string FieldProblem(TDataSet& data) const;

    struct TError {
        std::string Why;
        bool Unreadable = false;
    };
    TPlanRequest Request;
    std::string Described;
    std::string Empty;
    long Count = 0;
    bool NumbersOnly = false;          // names of the record number alone cannot meet
    std::vector<std::uint8_t> Types;   // a row of the type table per record, with TypeField
    std::unordered_map<long, TError> Errors;
};

}  // namespace barcd::cli
