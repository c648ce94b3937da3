#include "cli/RecordPlan.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "cli/DataOptions.h"
#include "render/Preflight.h"
#include "cli/Usage.h"

namespace barcd::cli {

namespace {
// Longest file name most file systems take, in bytes.
constexpr std::size_t MaxFileName = 255;

std::uint64_t Hash(const std::string& name) { return std::hash<std::string>{}(name); }
}  // namespace

void MoveToRecord(TDataSet& data, long k) {
    const long from = data.GetRecNo();
    if (from == k) return;
    if (data.MoveBy(k - from) == k - from) return;
    throw EDatabaseError(data.Describe() + ": there is no record " + std::to_string(k) +
                         " any more: the data changed while barcd read it");
}

TRecordPlan::TRecordPlan(const TPlanRequest& request, TBoundData& bound) : Request(request) {
    if (!Request.TypeField.empty()) bound.NeedField("--type-field", Request.TypeField);
    if (!Request.CaptionField.empty()) bound.NeedField("--caption-field", Request.CaptionField);
    if (Request.Names)
        for (const auto& f : Request.Names->Fields()) bound.NeedField("--name", f);
    TDataSet& data = bound.Data();
    Described = data.Describe();
    Count = data.IsEmpty() ? 0 : data.GetRecordCount();
    if (Count == 0) Empty = bound.NoRecords();
    if (!Request.Type) Types.assign(static_cast<std::size_t>(Count), 0);
    // Names are checked against each other by their hashes, 8 bytes a record; names that
    // share a hash are made again and compared.
    const TNamePattern* names = Request.Names;
    NumbersOnly = names && names->Fields().empty() &&
                  names->NameFor(1, nullptr) != names->NameFor(2, nullptr);
    std::vector<std::uint64_t> hashes;
    for (long k = 1; k <= Count; ++k) PlanRecord(k, data, hashes);
    if (!hashes.empty()) CheckNamesApart(data, std::move(hashes));
}

void TRecordPlan::PlanRecord(long k, TDataSet& data, std::vector<std::uint64_t>& hashes) {
    try {
        MoveToRecord(data, k);
    } catch (const EDatabaseError& e) {
        return SetError(k, e.what(), true);
    }
    if (std::string problem = FieldProblem(data); !problem.empty()) return SetError(k, problem);
    if (!Request.TypeField.empty()) {
        const std::string value = data.FieldByName(Request.TypeField).GetAsString();
        const auto type = ParseTypeChoice(value);
        if (!type)
            return SetError(k, "field \"" + Request.TypeField + "\": \"" + Shown(value) +
                                   "\" is not a type (see barcd types)");
        Types[static_cast<std::size_t>(k - 1)] = type->Row;
    }
    if (!Request.Names) return;
    const std::string name = NameOf(k, data);
    if (name.size() > MaxFileName)
        return SetError(k, "the file name \"" + name + "\" is longer than " +
                               std::to_string(MaxFileName) + " bytes");
    if (!NumbersOnly) hashes.push_back(Hash(name));
}

// A value the record reads besides its text (its type, caption or name) that could not be
// read, one past the size values are read up to: the record's error, never an empty value.
std::string TRecordPlan::FieldProblem(TDataSet& data) const {
    std::vector<const std::string*> fields;
    for (const std::string* f : {&Request.TypeField, &Request.CaptionField})
        if (!f->empty()) fields.push_back(f);
    if (Request.Names)
        for (const auto& f : Request.Names->Fields()) fields.push_back(&f);
    for (const std::string* f : fields)
        if (std::string problem = data.FieldByName(*f).TextProblem(); !problem.empty())
            return "field " + Quoted(*f) + ": " + problem;
    return {};
}

// Two records whose files would have one name stop the run before anything is drawn: the
// first record that takes a name already taken, and the one that took it first.
void TRecordPlan::CheckNamesApart(TDataSet& data, std::vector<std::uint64_t> hashes) {
    std::sort(hashes.begin(), hashes.end());
    std::vector<std::uint64_t> shared;
    for (std::size_t i = 1; i < hashes.size(); ++i)
        if (hashes[i] == hashes[i - 1] && (shared.empty() || shared.back() != hashes[i]))
            shared.push_back(hashes[i]);
    hashes = {};
    if (shared.empty()) return;
    // Only the records whose hash is shared are looked at again, in order.
    std::unordered_map<std::string, long> taken;
    for (long k = 1; k <= Count; ++k) {
        if (!Error(k).empty()) continue;
        try {
            MoveToRecord(data, k);
        } catch (const EDatabaseError&) {
            continue;
        }
        const std::string name = NameOf(k, data);
        if (!std::binary_search(shared.begin(), shared.end(), Hash(name))) continue;
        auto [at, fresh] = taken.emplace(name, k);
        if (!fresh)
            throw EFailed("--name \"" + Request.Names->Text() + "\": records " +
                          std::to_string(at->second) + " and " + std::to_string(k) +
                          " would both write " + Where(name) +
                          "; nothing was written (put {#} or a field that differs into the "
                          "name)");
    }
}

TTypeChoice TRecordPlan::Type(long k) const {
    if (Request.Type) return *Request.Type;
    return TTypeChoice::AtRow(Types[static_cast<std::size_t>(k - 1)]);
}

const std::string& TRecordPlan::Error(long k) const {
    static const std::string none;
    const auto it = Errors.find(k);
    return it == Errors.end() ? none : it->second.Why;
}

bool TRecordPlan::Unreadable(long k) const {
    const auto it = Errors.find(k);
    return it != Errors.end() && it->second.Unreadable;
}

void TRecordPlan::SetError(long k, std::string why, bool unreadable) {
    Errors[k] = {std::move(why), unreadable};
}

std::string TRecordPlan::NameOf(long k, TDataSet& data) const {
    return Request.Names->NameFor(
        k, [&](const std::string& field) { return data.FieldByName(field).GetAsUtf8(); });
}

std::string TRecordPlan::Where(const std::string& name) const {
    return Request.OutDir.empty() ? name
                                  : (std::filesystem::path(Request.OutDir) / name).string();
}

}  // namespace barcd::cli
