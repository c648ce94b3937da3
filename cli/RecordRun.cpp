/*
 * Draws one symbol per database record, or checks that it could be drawn, in two passes over the
 * data. The first pass notes each record's type or the reason it fails and stops the run if two
 * records would write one file; nothing is drawn until it has finished. The second pass goes
 * either to a report that prints label sheets in one PDF, or to worker threads that share out the
 * records and each open the data anew. Worker results return through an ordered queue, so messages
 * and counts follow record order whichever thread is quicker. The stop mark, a record number
 * shared by the workers, ends the run early after a failure or an exception.
 */
#include "cli/RecordRun.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "cli/Command.h"
#include "cli/FileNames.h"
#include "cli/Numbers.h"
#include "cli/Output.h"
#include "cli/Preflight.h"
#include "cli/Progress.h"
#include "cli/Sheets.h"
#include "cli/Usage.h"
#include "platform/controls/Screen.h"
#include "platform/graphics/CairoDevice.h"
#include "platform/report/Units.h"

namespace barcd::cli {

namespace fs = std::filesystem;

namespace {

// One output file at a time per thread; the signal handler's table holds 64.
constexpr int MaxJobs = 64;
// Label sheets print at a printer's resolution unless --dpi says otherwise.
constexpr int SheetDpi = 600;
// Longest file name most file systems take, in bytes.
constexpr std::size_t MaxFileName = 255;

// What the first pass keeps of the records before anything is drawn, in a few bytes a record
// at most, so a run of any length takes the same memory: each record's type only when the
// data names it, the reasons of the records that cannot be drawn, and no file names (a
// record's name is made again when it is drawn).
class TPlans {
public:
    // With a fixed type the Types vector stays empty, so SetType may be called only after a Reset
    // without one. Otherwise each record starts at index 0, the first choice, and a record whose
    // type could not be read keeps that filler; look at Error before trusting Type.
    void Reset(long count, std::optional<TTypeChoice> fixed) {
        Count = count;
        Fixed = fixed;
        Types.assign(fixed ? 0 : static_cast<std::size_t>(count), 0);
        Errors.clear();
    }
    long Size() const { return Count; }
    // Records count from 1 and the vector from 0, so record 1 reads Types[0]. k must lie between 1
    // and Size(); nothing here checks it.
    TTypeChoice Type(long k) const {
        if (Fixed) return *Fixed;
        return Choices()[Types[static_cast<std::size_t>(k - 1)]];
    }
    // The type must be one that AllTypeChoices() lists, since a missing one would store the index
    // one past the end. An index is kept in one byte, so the list must have no more than 256
    // entries.
    void SetType(long k, const TTypeChoice& type) {
        const auto& all = Choices();
        const auto at = std::find(all.begin(), all.end(), type);
        Types[static_cast<std::size_t>(k - 1)] = static_cast<std::uint8_t>(at - all.begin());
    }
    // Why record k cannot be drawn; empty when it can.
    const std::string& Error(long k) const {
        // Static so that a reference to it can be returned for a record without an error.
        static const std::string none;
        const auto it = Errors.find(k);
        return it == Errors.end() ? none : it->second.Why;
    }
    // Tells a record the cursor could not reach from one with a bad type or name. Label sheets
    // refuse the whole run for the first kind, while the second only fails its own record.
    bool Unreadable(long k) const {
        const auto it = Errors.find(k);
        return it != Errors.end() && it->second.Unreadable;
    }
    void SetError(long k, std::string why, bool unreadable = false) {
        Errors[k] = {std::move(why), unreadable};
    }

private:
    // Built on first use and then shared. Worker threads may call Type at the same time because
    // neither this list nor the plans change once drawing has begun.
    static const std::vector<TTypeChoice>& Choices() {
        static const std::vector<TTypeChoice> all = AllTypeChoices();
        return all;
    }
    struct TError {
        std::string Why;
        bool Unreadable = false;
    };
    long Count = 0;
    std::optional<TTypeChoice> Fixed;
    std::vector<std::uint8_t> Types;  // index into AllTypeChoices()
    std::unordered_map<long, TError> Errors;
};

// Written and Skipped come from batch and Clean from check; Failed comes from both.
enum class TOutcome { Written, Skipped, Failed, Clean };

struct TResult {
    TOutcome Outcome = TOutcome::Failed;
    std::vector<std::string> Lines;  // for people, in the order they are to appear
};

// Moves the cursor forward to record k. False with the reason when it cannot be read; the
// cursor then stays where it was, and a later record can still be reached.
bool MoveToRecord(TDataSet& data, long k, std::string* why) {
    // MoveBy takes a distance, not a target: from record 5 to record 8 it is asked for 3 and must
    // report 3. A smaller step means the data ended early. The distance may also be negative, as
    // when the names are gone through a second time.
    const long from = data.GetRecNo();
    if (from == k) return true;
    try {
        if (data.MoveBy(k - from) == k - from) return true;
        *why = data.Describe() + ": there is no record " + std::to_string(k) +
               " any more: the data changed while barcd read it";
    } catch (const EDatabaseError& e) {
        *why = e.what();
    }
    return false;
}

// Results handed in by any thread, passed on in record order. A thread runs at most Window
// records ahead of the first one not yet passed on, so the results waiting stay few however
// long the run and however slow one record.
class TOrderedResults {
public:
    // While record 1 is outstanding, records up to 4096 may start and record 4097 waits, because
    // 4097 is not below 1 + 4096.
    static constexpr long Window = 4096;

    TOrderedResults(std::function<void(long, const TResult&)> emit) : Emit(std::move(emit)) {}

    void Put(long record, TResult result) {
        std::lock_guard guard(Lock);
        // Passes on the unbroken stretch that starts at Next. If 2 and 3 arrive first they wait;
        // when 1 arrives all three go out and Next becomes 4. Emit runs with Lock held, which
        // keeps its calls one at a time, so it must not call back into this object.
        Pending.emplace(record, std::move(result));
        const long before = Next;
        while (!Pending.empty() && Pending.begin()->first == Next) {
            Emit(Next, Pending.begin()->second);
            Pending.erase(Pending.begin());
            ++Next;
        }
        if (Next != before) Moved.notify_all();
    }
    // Until record may be drawn; false when the run stops first.
    bool WaitForTurn(long record, const std::atomic<long>& stopAt) {
        std::unique_lock guard(Lock);
        // A waiter is released either because the window reached its record or because the run now
        // stops before it. The return value tells the two apart, and a record at or below the stop
        // mark is still drawn.
        Moved.wait(guard, [&] { return record < Next + Window || record > stopAt.load(); });
        return record <= stopAt.load();
    }
    // The stop mark changes outside this lock. Taking the lock before notifying keeps a thread
    // from testing the old mark and then falling asleep just after the notification, never to be
    // woken.
    void Wake() {
        std::lock_guard guard(Lock);
        Moved.notify_all();
    }
    // What is left after a stop, in order, gaps and all.
    void Flush() {
        // With a stop at record 5, record 7 may be finished while 6 was never started; Put then
        // holds 7 back, and it goes out here. Call it once the workers have ended.
        std::lock_guard guard(Lock);
        for (auto& [record, result] : Pending) Emit(record, result);
        Pending.clear();
    }

private:
    std::mutex Lock;
    std::condition_variable Moved;
    std::function<void(long, const TResult&)> Emit;
    std::map<long, TResult> Pending;
    long Next = 1;
};

// One run of batch or check, used once: the counters start at zero and only grow. It holds the
// options by reference, so they must outlive it.
class TRecordRun {
public:
    TRecordRun(TRecordRunOptions& options, bool batch)
        : O(options), Batch(batch),
          Sheets(batch && ((O.PdfOpt && O.PdfOpt->count()) || (O.SheetOpt && O.SheetOpt->count()))) {}

    // The order matters: Plan needs the pattern that Prepare parsed, and the folder is made only
    // after Plan, so a name clash leaves nothing on disk. The option warnings need the types Plan
    // found.
    int Run() {
        Prepare();
        Plan();
        if (Sheets) {
            WarnAboutSheetOptions();
            PrintSheets();
            return FinishSheets();
        }
        if (Batch) PrepareFolder();
        WarnAboutOptions();
        Draw();
        return Finish();
    }

private:
    TRecordRunOptions& O;
    const bool Batch;
    // Either option chooses sheets, even with an empty value, because it is the count of uses that
    // is tested. PrepareSheets then asks for whichever of the two is missing.
    const bool Sheets;  // batch onto label sheets (--pdf, --sheet)
    TSheetLayout Sheet;
    TSheetOutcome SheetResult;
    std::string DataName;
    std::optional<TNamePattern> Pattern;
    std::optional<TOutputFormat> Format;
    int Dpi = 96;
    int Jobs = 1;
    std::string FixedCaption;
    TPlans Plans;
    std::unique_ptr<TProgress> Progress;

    // The last record that may be drawn. LONG_MAX means no stop; --stop-on-error lowers it to the
    // failed record, and an exception sets it to 0, which is below every record number.
    std::atomic<long> StopAt{LONG_MAX};
    // Guards Fatal while workers run; only the first exception is kept.
    std::mutex FatalLock;
    std::exception_ptr Fatal;
    // Plain numbers suffice: Emit is their only writer, and it runs under the result queue's lock
    // or, for sheets, straight from the report's callback.
    long Written = 0, Skipped = 0, Failed = 0, Clean = 0;

    void Prepare() {
        O.Symbol.Resolve(O.TypeField.empty());
        if (!O.Data.Given())
            throw EUsage("give the records: --db FILE with --sql or --table, or --csv FILE");
        O.Data.Check();
        if (!O.TypeField.empty() && O.Symbol.TypeChoice)
            throw EUsage("--type-field: give --type or --type-field, not both");
        if (Sheets) {
            PrepareSheets();
        } else {
            if (!O.Paper.empty()) throw EUsage("--paper: give it with a custom --sheet");
            if (Batch && O.OutDir.empty())
                throw EUsage("--out-dir: name the folder the files go into (or print label "
                             "sheets with --pdf and --sheet)");
            // Batch has a pattern in any case, from the default name if need be. Check has one
            // only when --name was given; without it no names are made, Format stays empty and the
            // PNG size test is passed over.
            if (Batch || (O.NameOpt && O.NameOpt->count())) {
                Pattern.emplace(O.Name);
                Format = FormatOfPath(O.Name);
                if (!Format)
                    throw EUsage("--name: \"" + O.Name + "\" must end in .png, .svg or .pdf");
                O.Look.Check(*Format);
            }
            Dpi = O.Symbol.DpiFor(Format && *Format != TOutputFormat::Png);
        }
        // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into
        // 1; 128 cores would give 64.
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        Jobs = O.JobsText.empty() ? std::clamp(cores, 1, MaxJobs)
                                  : static_cast<int>(IntegerOption("--jobs", O.JobsText, 1, MaxJobs));
        // Without a caption field the caption is the same for all records, so it is made once here
        // and only read by the threads.
        if (O.Look.CaptionField.empty()) FixedCaption = O.Look.CaptionFor(nullptr);
        Screen.SetPixelsPerInch(O.Symbol.ScreenDpi);  // once, before any thread draws
    }

    // The first pass: every record's type and file name, and the names checked against
    // each other, before anything is drawn or written.
    void Plan() {
        // This data set serves the first pass alone. Drawing opens its own, so data that changes
        // in between can still make a record fail later.
        TBoundData data(O.Data);
        if (!O.TypeField.empty()) data.NeedField("--type-field", O.TypeField);
        if (!O.Look.CaptionField.empty()) data.NeedField("--caption-field", O.Look.CaptionField);
        if (Pattern)
            for (const auto& f : Pattern->Fields()) data.NeedField("--name", f);
        TDataSet& ds = data.Data();
        DataName = ds.Describe();
        const long count = ds.IsEmpty() ? 0 : ds.GetRecordCount();
        Plans.Reset(count, O.TypeField.empty() ? O.Symbol.TypeChoice : std::nullopt);
        // Names are checked against each other by their hashes, 8 bytes a record; names that
        // share a hash are made again and compared. Names made of the record number alone
        // cannot meet.
        const bool numbersOnly = Pattern && Pattern->Fields().empty() &&
                                 Pattern->NameFor(1, nullptr) != Pattern->NameFor(2, nullptr);
        // Stays empty without a pattern or when the record number alone keeps names apart. A
        // pattern such as label.png has no fields either, but gives records 1 and 2 the same name,
        // so its hashes are collected and the clash is found.
        std::vector<std::uint64_t> hashes;
        for (long k = 1; k <= count; ++k) {
            std::string why;
            // A record that cannot be read does not end the pass: its reason is kept and the next
            // one is tried. It adds no hash, as it will write no file.
            if (!MoveToRecord(ds, k, &why)) {
                Plans.SetError(k, why, true);
                continue;
            }
            if (!O.TypeField.empty()) {
                const std::string value = ds.FieldByName(O.TypeField).GetAsString();
                if (auto type = ParseTypeChoice(value)) {
                    Plans.SetType(k, *type);
                } else {
                    Plans.SetError(k, "field \"" + O.TypeField + "\": \"" + Shown(value) +
                                          "\" is not a type (see barcd types)");
                    continue;
                }
            }
            if (!Pattern) continue;
            const std::string name = NameOf(k, ds);
            // The limit is on the name alone, without the folder, and counts bytes, so a name with
            // accented letters in UTF-8 reaches it with fewer characters.
            if (name.size() > MaxFileName) {
                Plans.SetError(k, "the file name \"" + name + "\" is longer than " +
                                      std::to_string(MaxFileName) + " bytes");
                continue;
            }
            if (!numbersOnly) hashes.push_back(std::hash<std::string>{}(name));
        }
        if (!hashes.empty()) CheckNamesApart(ds, std::move(hashes));
    }

    std::string NameOf(long k, TDataSet& ds) const {
        return Pattern->NameFor(
            k, [&](const std::string& field) { return ds.FieldByName(field).GetAsString(); });
    }

    // Two records whose files would have one name stop the run before anything is drawn:
    // the first record that takes a name already taken, and the one that took it first.
    void CheckNamesApart(TDataSet& ds, std::vector<std::uint64_t> hashes) {
        std::vector<std::uint64_t> sorted = hashes;
        std::sort(sorted.begin(), sorted.end());
        // Each repeated hash goes in once: from 7, 7, 7, 9 only 7 is kept. As the source is sorted
        // this list is too, which the binary search below relies on.
        std::vector<std::uint64_t> shared;
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i] == sorted[i - 1] && (shared.empty() || shared.back() != sorted[i]))
                shared.push_back(sorted[i]);
        sorted = {};
        hashes = {};
        // Equal names have equal hashes, so with no repeated hash no two names can be the same and
        // the second walk is not needed.
        if (shared.empty()) return;
        // Only the records whose hash is shared are looked at again, in order.
        std::unordered_map<std::string, long> taken;
        const long count = Plans.Size();
        for (long k = 1; k <= count; ++k) {
            std::string why;
            // Records with an error are left out, as they write no file and cannot clash. The walk
            // starts again at record 1, so its first move normally goes backwards from where the
            // first pass ended.
            if (!Plans.Error(k).empty() || !MoveToRecord(ds, k, &why)) continue;
            const std::string name = NameOf(k, ds);
            // Only names under a repeated hash enter the map, which keeps it small. Two different
            // names that happen to share a hash are separate keys and pass.
            if (!std::binary_search(shared.begin(), shared.end(), std::hash<std::string>{}(name)))
                continue;
            // emplace leaves an existing entry as it is, so at->second is still the first record
            // that took the name.
            auto [at, fresh] = taken.emplace(name, k);
            if (!fresh)
                throw EFailed("--name \"" + O.Name + "\": records " + std::to_string(at->second) +
                              " and " + std::to_string(k) + " would both write " + Where(name) +
                              "; nothing was written (put {#} or a field that differs into the "
                              "name)");
        }
    }

    std::string Where(const std::string& name) const {
        return O.OutDir.empty() ? name : (fs::path(O.OutDir) / name).string();
    }

    void PrepareFolder() {
        std::error_code ec;
        fs::create_directories(O.OutDir, ec);
        if (ec) throw EFailed("cannot make the folder " + O.OutDir + ": " + ec.message());
        if (!fs::is_directory(O.OutDir))
            throw EFailed("--out-dir: " + O.OutDir + " is not a folder");
        // Leftovers are removed only with --resume, and before any worker starts: the match goes
        // by name pattern alone and would also take temporaries this run was still writing.
        if (!O.Resume) return;
        const int removed = RemoveLeftoverTemporaries(O.OutDir);
        if (removed > 0 && !O.Quiet)
            std::cerr << "barcd: removed " << removed << " unfinished "
                      << (removed == 1 ? "file" : "files") << " an earlier run left in "
                      << O.OutDir << "\n";
        // Which files are there already is looked at as each record comes to be drawn: this
        // run's own files have names no other record has.
    }

    void WarnAboutOptions() {
        // With --type-field, each type is listed once, in order of first use, so a warning is not
        // repeated for every record. Records with an error are passed over because their stored
        // type may be only the filler.
        std::vector<TTypeChoice> types;
        if (O.Symbol.TypeChoice) types.push_back(*O.Symbol.TypeChoice);
        else
            for (long k = 1; k <= Plans.Size(); ++k)
                if (Plans.Error(k).empty() &&
                    std::find(types.begin(), types.end(), Plans.Type(k)) == types.end())
                    types.push_back(Plans.Type(k));
        std::vector<std::string> lines;
        for (const TTypeChoice& type : types) {
            // This control has no data source and no text; it serves only to find out which
            // options its type ignores.
            auto bc = MakeBarcode(O.Symbol, type, "", nullptr, "");
            for (const auto& w : IgnoredOptionWarnings(O.Symbol, type, *bc, Dpi))
                lines.push_back(O.Symbol.TypeChoice ? w : type.Name() + ": " + w);
        }
        Tell(lines);
    }

    // Options that do not apply, each one line; --strict makes them stop the run.
    void Tell(const std::vector<std::string>& lines) const {
        // The lines are all printed before the throw, so one strict run shows every ignored option
        // at once. Check never counts as strict.
        const bool strict = Batch && O.Strict;
        for (const auto& line : lines)
            std::cerr << (strict ? "barcd: --strict: " : "barcd: warning: ") << line << "\n";
        if (strict && !lines.empty()) throw EFailed("--strict: nothing was drawn");
    }

    // ---- label sheets

    void PrepareSheets() {
        if (O.Pdf.empty())
            throw EUsage("--sheet: give --pdf OUT.pdf, the file the label sheets are printed into");
        if (O.Sheet.empty())
            throw EUsage("--pdf: name the label sheet with --sheet (see barcd sheets)");
        // An unknown extension gives an empty optional, which is unequal to Pdf, so it is refused
        // together with .png and .svg.
        if (FormatOfPath(O.Pdf) != TOutputFormat::Pdf)
            throw EUsage("--pdf: \"" + O.Pdf + "\" must end in .pdf");
        const std::string oneFile = "label sheets are one file (--pdf); without --pdf and "
                                    "--sheet, batch writes a file per record";
        if (!O.OutDir.empty()) throw EUsage("--out-dir: " + oneFile);
        if (O.NameOpt && O.NameOpt->count()) throw EUsage("--name: " + oneFile);
        if (O.Resume)
            throw EUsage("--resume: label sheets are one file, written whole or not at all");
        if (O.Symbol.OwnCanvas)
            throw EUsage("--own-canvas: label sheets are printed through the report "
                         "component, not painted on a form");
        if (O.Look.Transparent)
            throw EUsage("--transparent: label sheets are printed on white pages");
        std::optional<TSheetPaper> paper;
        if (!O.Paper.empty()) {
            paper = ParsePaper(O.Paper);
            if (!paper) throw EUsage("--paper: \"" + O.Paper + "\" is not a paper; a4 or letter");
        }
        Sheet = ParseSheet(O.Sheet, paper);
        Dpi = O.Symbol.DpiGiven ? O.Symbol.Dpi : SheetDpi;
    }

    void WarnAboutSheetOptions() const {
        const std::string size = "on a label sheet the symbol takes its size from the label";
        // The two auto flags are judged by whether they were typed, since their value alone cannot
        // tell a default from a choice. The name shown is the form that matches the value in
        // force.
        const std::pair<std::string, bool> ignored[] = {
            {"--width", !O.Symbol.WidthText.empty()},
            {"--height", !O.Symbol.HeightText.empty()},
            {"--width-in", !O.Symbol.WidthInText.empty()},
            {"--height-in", !O.Symbol.HeightInText.empty()},
            {O.Symbol.AutoSizing ? "--auto-sizing" : "--no-auto-sizing",
             O.Symbol.AutoSizingOpt && O.Symbol.AutoSizingOpt->count()},
            {O.Symbol.AutoPosition ? "--auto-position" : "--no-auto-position",
             O.Symbol.AutoPositionOpt && O.Symbol.AutoPositionOpt->count()},
        };
        std::vector<std::string> lines;
        for (const auto& [option, given] : ignored)
            if (given) lines.push_back(option + " is ignored: " + size);
        if (!O.Symbol.MagnificationText.empty())
            lines.push_back("--magnification is ignored: on a label sheet the report component "
                            "fits the symbol into the label's width");
        if (!O.JobsText.empty())
            lines.push_back("--jobs is ignored: label sheets are printed by one report run");
        Tell(lines);
    }

    void PrintSheets() {
        const long count = Plans.Size();
        // Sheets need at least one record. A batch into a folder accepts empty data and reports 0
        // records.
        if (count == 0) throw EFailed(DataName + " has no records: no label sheet was written");
        // The report reads every record in turn; one it cannot read would stop it part way.
        long unreadable = 0;
        // All unreadable records are listed before the run gives up, not just the first. Other
        // errors, such as an unknown type, do not stop it here; they reach the report through
        // TypeOf.
        for (long k = 1; k <= count; ++k) {
            if (!Plans.Unreadable(k)) continue;
            ++unreadable;
            std::cerr << Prefix(k, nullptr) << Plans.Error(k) << "\n";
        }
        if (unreadable > 0)
            throw EFailed(std::to_string(unreadable) +
                          (unreadable == 1 ? " record cannot" : " records cannot") +
                          " be read, and a label sheet is printed from every record: no label "
                          "sheet was written");

        TSheetJob job;
        job.Sheet = Sheet;
        job.Output = O.Pdf;
        job.Dpi = Dpi;
        job.Field = O.Data.Field;
        job.CaptionField = O.Look.CaptionField;
        job.Caption = FixedCaption;
        job.BarColor = *ParseHexColor(O.Symbol.BarColor);
        job.Color = *ParseHexColor(O.Symbol.Color);
        job.ClearZone = O.Symbol.ClearZone;
        // The report reads the data anew and may meet more records than the first pass counted.
        // The range test keeps such a number from reaching past the stored types. For a known
        // record an empty reason means it can be drawn; otherwise the reason counts and the type
        // returned may be filler.
        job.TypeOf = [this](long k, std::string* why) -> TTypeChoice {
            if (k < 1 || k > Plans.Size()) {
                *why = DataName + ": there was no record " + std::to_string(k) +
                       " when barcd first read it: the data changed while barcd read it";
                return {};
            }
            *why = Plans.Error(k);
            return Plans.Type(k);
        };
        // Emit is called directly, without the ordered queue, so messages come in the order the
        // report calls back. The label is counted before the throw, and BeforeWrite relies on that
        // count.
        job.Printed = [this](const TLabelDrawn& label) {
            const TResult r = Judge(label);
            Emit(label.Record, r);
            Progress->Step();
            if (r.Outcome == TOutcome::Failed && O.StopOnError)
                throw EFailed("--stop-on-error: record " + std::to_string(label.Record) +
                              " failed: no label sheet was written");
        };
        job.BeforeWrite = [this] {
            if (O.Strict && Failed > 0)
                throw EFailed("--strict: " + std::to_string(Failed) +
                              (Failed == 1 ? " record" : " records") +
                              " failed: no label sheet was written");
        };

        // Must exist before PrintSheet is called, because the Printed callback uses it for each
        // label.
        Progress = std::make_unique<TProgress>(count, O.Quiet);
        TBoundData data(O.Data);
        try {
            SheetResult = PrintSheet(job, data.Data());
        } catch (const EReportError& e) {
            // A report error leaves as EFailed, the kind the callers of a run are told to expect;
            // other exceptions pass on unchanged.
            Progress.reset();
            throw EFailed(e.what());
        } catch (...) {
            Progress.reset();
            throw;
        }
    }

    // A label as batch reports a record: why it failed, or the warnings of one printed.
    TResult Judge(const TLabelDrawn& label) const {
        const long k = label.Record;
        // A problem the report met itself comes first, as there is then no finished symbol to
        // compare. An empty given text is left out of the message.
        if (!label.Problem.empty())
            return Failure(k, label.Given.empty() ? nullptr : &label.Given, label.Problem);
        TDrawing d;
        d.Report = label.Report;
        d.AreaWidth = label.AreaWidth;
        d.PixelsPerInch = label.PixelsPerInch;
        const TPreflight check = Preflight(label.Type, label.Given, label.Text, d);
        // The control holds a UPC-A number as 13 digits with a leading 0: 0123456789012 is shown
        // as 123456789012. The size test keeps substr from throwing on an empty text.
        const std::string text =
            label.Type.Upca && label.Text.size() > 1 ? label.Text.substr(1) : label.Text;
        if (!check.Problem.empty()) return Failure(k, &text, check.Problem);
        if (O.Strict && !check.Warnings.empty())
            return Failure(k, &text, "--strict: " + check.Reasons());
        // Warnings alone do not fail a label; it counts as printed and its lines are shown.
        TResult r{TOutcome::Written, {}};
        for (const auto& w : check.Warnings) r.Lines.push_back(Prefix(k, &text) + "warning: " + w);
        return r;
    }

    int FinishSheets() {
        const long count = Plans.Size();
        const std::string sheet = Sheet.Name == "custom" ? Sheet.CustomSpec() : Sheet.Name;
        Progress->Finish(O.Pdf + ": " + std::to_string(SheetResult.Pages) +
                         (SheetResult.Pages == 1 ? " page of " : " pages of ") + sheet + ", " +
                         std::to_string(count) + (count == 1 ? " record: " : " records: ") +
                         std::to_string(Written) + " printed, " + std::to_string(Failed) +
                         " failed");
        // The PDF may well be written and the exit code still say failure, because a single failed
        // label is enough.
        return Failed > 0 ? ExitFailed : ExitDone;
    }

    void Draw() {
        const long count = Plans.Size();
        Progress = std::make_unique<TProgress>(count, O.Quiet);
        TOrderedResults results([this](long record, const TResult& r) { Emit(record, r); });
        // Never more threads than records: 8 jobs for 3 records start 3. Empty data still starts
        // one, which finds nothing to do.
        const int threads = static_cast<int>(std::min<long>(Jobs, std::max<long>(count, 1)));
        std::vector<std::thread> workers;
        for (int w = 0; w < threads; ++w)
            workers.emplace_back([this, w, threads, count, &results] {
                // An exception that escaped a std::thread would end the process, so it is stored
                // and thrown again after the joins. The record it broke off is never handed in, so
                // Next could not pass it; without the stop mark and the wake, threads waiting for
                // the window would wait for ever.
                try {
                    Work(w, threads, count, results);
                } catch (...) {
                    {
                        std::lock_guard guard(FatalLock);
                        if (!Fatal) Fatal = std::current_exception();
                        StopAt = 0;
                    }
                    results.Wake();
                }
            });
        // After the joins no other thread touches the results or Fatal, so both can be used
        // without a lock. Finished results are still reported before a stored exception goes on.
        for (auto& t : workers) t.join();
        results.Flush();
        if (Fatal) {
            Progress.reset();
            std::rethrow_exception(Fatal);
        }
    }

    // Records w + 1, w + 1 + threads, ... through this thread's own data set, data source
    // and controls.
    void Work(int w, int threads, long count, TOrderedResults& results) {
        TBoundData data(O.Data);
        // Declared after data so that it is destroyed first: the controls are bound to the data
        // source that data owns.
        std::map<std::string, std::unique_ptr<TPrintBarcode>> controls;
        // With 3 threads, worker 0 takes 1, 4, 7 and worker 1 takes 2, 5, 8, so no record is drawn
        // twice and no shared counter is needed. Returning at the stop mark is enough, since this
        // worker's later records are higher still and the mark only falls.
        for (long k = w + 1; k <= count; k += threads) {
            if (k > StopAt.load() || !results.WaitForTurn(k, StopAt)) return;
            TResult r = Record(k, data, controls);
            if (r.Outcome == TOutcome::Failed && O.StopOnError) {
                // Lowers the mark but never raises it. If 9 and 5 fail at about the same time the
                // mark ends at 5 in either order, because a failed exchange reloads at and the
                // test is made again. Records before the failed one are still drawn.
                long at = StopAt.load();
                while (k < at && !StopAt.compare_exchange_weak(at, k)) {
                }
                results.Wake();
            }
            // The outcome had to be tested above, since r is moved away here. Step then runs
            // outside the queue's lock, so TProgress must bear calls from several threads at once.
            results.Put(k, std::move(r));
            Progress->Step();
        }
    }

    TResult Record(long k, TBoundData& data,
                   std::map<std::string, std::unique_ptr<TPrintBarcode>>& controls) {
        // An error from the first pass is final: the record is reported again here without moving
        // the cursor or drawing.
        if (const std::string& error = Plans.Error(k); !error.empty())
            return Failure(k, nullptr, error);
        std::string why;
        if (!MoveToRecord(data.Data(), k, &why)) return Failure(k, nullptr, why);
        const TTypeChoice type = Plans.Type(k);
        const std::string name = Pattern ? NameOf(k, data.Data()) : std::string();
        std::error_code ec;
        // Whether the file exists decides alone; its content is not compared with the record. If
        // the test itself fails it counts as absent and the record is drawn.
        if (Batch && O.Resume && fs::exists(fs::path(O.OutDir) / name, ec))
            return {TOutcome::Skipped, {}};

        // One control per type, each bound to the text's field: moving the cursor gave
        // every one its text, padded as its type wants.
        auto& slot = controls[type.Name()];
        // Controls are kept for the thread's later records, so each type is set up once per
        // thread. The cursor is already on record k when a new one is bound.
        if (!slot) slot = MakeBarcode(O.Symbol, type, "", &data.Source(), O.Data.Field);
        TPrintBarcode& bc = *slot;
        const std::string given = data.Value(O.Data.Field);
        if (type.Upca) {
            const std::string problem = CompleteBoundUpca(bc, given);
            if (!problem.empty()) return Failure(k, &given, problem);
        }
        const std::string drawnText = bc.GetText();
        // A UPC-A number is shown as people write it, without the EAN-13's leading 0.
        const std::string text =
            type.Upca && drawnText.size() > 1 ? drawnText.substr(1) : drawnText;
        TDrawing d = O.Symbol.OwnCanvas ? PaintOnOwnCanvas(bc) : DrawOnCanvas(bc, Dpi);
        TPreflight check = Preflight(type, given, drawnText, d);
        // Set only when Preflight found no problem, so its more exact reason is not replaced. It
        // comes before AddCaption, so that a caption cannot make an empty symbol look drawn.
        if (check.Problem.empty() && (d.Crop.IsEmpty() || d.ControlOps.empty()))
            check.Problem = "nothing is drawn";
        d.FillBackground = !O.Look.Transparent;
        AddCaption(d, O.Look.CaptionField.empty() ? FixedCaption : O.Look.CaptionFor(&data),
                   bc.GetBarColor());
        // Follows AddCaption so that the size tested is that of the picture with its caption.
        if (check.Problem.empty() && Format == TOutputFormat::Png)
            check.Problem = PngSizeProblem(d.Crop);

        // Check ends here and writes nothing. Warnings count as failures too, as if --strict were
        // on.
        if (!Batch) {
            if (check.Clean()) return {TOutcome::Clean, {}};
            return {TOutcome::Failed, {std::to_string(k) + ": " + Shown(text) + ": " + check.Reasons()}};
        }
        if (!check.Problem.empty()) return Failure(k, &text, check.Problem);
        if (O.Strict && !check.Warnings.empty())
            return Failure(k, &text, "--strict: " + check.Reasons());
        TResult r{TOutcome::Written, {}};
        for (const auto& w : check.Warnings)
            r.Lines.push_back(Prefix(k, &text) + "warning: " + w);
        try {
            // A device error fails this record alone, and its line follows any warnings already
            // gathered. Any other exception goes up to the worker and ends the run. Batch always
            // has a Format, so reading it is valid here.
            WriteDrawing(d, Where(name), *Format);
        } catch (const EDeviceError& e) {
            TResult failed = Failure(k, &text, e.what());
            r.Lines.insert(r.Lines.end(), failed.Lines.begin(), failed.Lines.end());
            r.Outcome = TOutcome::Failed;
        }
        return r;
    }

    // Batch lines look like "barcd: record 7: 12345: ", and the text part is dropped when no text
    // is known.
    std::string Prefix(long k, const std::string* text) const {
        std::string p = "record " + std::to_string(k) + ": ";
        if (text) p += Shown(*text) + ": ";
        return Batch ? "barcd: " + p : p;
    }

    // Check uses a shorter form, such as "7: ?: reason", where the question mark stands in for a
    // text that was never read.
    TResult Failure(long k, const std::string* text, const std::string& why) const {
        if (Batch) return {TOutcome::Failed, {Prefix(k, text) + why}};
        return {TOutcome::Failed, {std::to_string(k) + ": " + (text ? Shown(*text) : "?") + ": " + why}};
    }

    // The one place where the counters change, so each record must come through once. The number
    // is not needed, as the lines already carry it.
    void Emit(long, const TResult& r) {
        switch (r.Outcome) {
            case TOutcome::Written: ++Written; break;
            case TOutcome::Skipped: ++Skipped; break;
            case TOutcome::Failed: ++Failed; break;
            case TOutcome::Clean: ++Clean; break;
        }
        for (const auto& line : r.Lines) Progress->Print(line, !Batch);
    }

    int Finish() {
        const long count = Plans.Size();
        // Fewer than count only after --stop-on-error, since an exception leaves Draw before this
        // point. With 10 records and 4 results, 6 are reported as not started.
        const long done = Written + Skipped + Failed + Clean;
        auto records = [](long n) { return std::to_string(n) + (n == 1 ? " record" : " records"); };
        if (Batch) {
            std::string summary = records(count) + ": " + std::to_string(Written) + " written, " +
                                  std::to_string(Failed) + " failed";
            if (Skipped) summary += ", " + std::to_string(Skipped) + " there already";
            if (done < count)
                summary += ", " + std::to_string(count - done) + " not started (--stop-on-error)";
            Progress->Finish(summary);
            return Failed > 0 ? ExitFailed : ExitDone;
        }
        Progress->Print(records(count) + ": " + std::to_string(Clean) + " can be drawn, " +
                            std::to_string(Failed) + " cannot",
                        true);
        Progress->Finish("checked " + records(count));
        return Failed > 0 ? ExitFailed : ExitDone;
    }
};

}  // namespace

// The parser writes into these members when it runs, so the object must stay in place until
// parsing is over. The option pointers are kept because count() tells a typed --name from its
// default.
void TRecordRunOptions::AddTo(CLI::App& c, bool batch) {
    Symbol.AddTo(c, false);
    Data.AddTo(c, nullptr, false);
    c.add_option("--type-field", TypeField,
                 "The field naming each record's type (EAN13, UPCA, Code128, ...) instead "
                 "of --type");
    Look.AddTo(c);
    auto* outDir = c.add_option("--out-dir", OutDir,
                                batch ? "The folder the files go into (made if missing)"
                                      : "With --name: the folder the files would go into");
    NameOpt = c.add_option("--name", Name,
                           "File name pattern: fields in braces, {#} the record number, the "
                           "extension choosing PNG, SVG or PDF (e.g. '{id}-{code}.png')");
    if (batch) NameOpt->capture_default_str();
    (void)outDir;
    c.add_option("--jobs,-j", JobsText,
                 "Records drawn side by side on this many threads (1-64; default: the "
                 "number of cores)");
    c.add_flag("--quiet,-q", Quiet, "No progress bar and no summary on standard error");
    // For check these options do not exist: the two pointers stay null and the flags false, which
    // the run tests for.
    if (batch) {
        PdfOpt = c.add_option("--pdf", Pdf,
                              "Print the records on label sheets into this PDF instead of a file "
                              "each: one label per record, across and then down, at --dpi "
                              "(default 600); with --sheet");
        SheetOpt = c.add_option("--sheet", Sheet,
                                "With --pdf: the sheet, a preset (see barcd sheets) or "
                                "custom:COLSxROWS:WxH:MARGINS in mm, MARGINS one number or "
                                "top,right,bottom,left");
        c.add_option("--paper", Paper, "With a custom --sheet: its paper, a4 (default) or letter");
        c.add_flag("--resume", Resume,
                   "Skip records whose file is there already, and remove the unfinished "
                   "files a killed run left");
        c.add_flag("--stop-on-error", StopOnError,
                   "Stop at the first record that cannot be drawn or written");
        c.add_flag("--strict", Strict,
                   "A record drawn other than its text says fails, and writes no file");
    }
}

int RunBatch(TRecordRunOptions& options) { return TRecordRun(options, true).Run(); }

int RunCheck(TRecordRunOptions& options) { return TRecordRun(options, false).Run(); }

// Looks at this folder only, not at those below it. A folder that cannot be opened gives 0, and a
// file that cannot be removed is left and not counted.
int RemoveLeftoverTemporaries(const std::string& folder) {
    // TOutputFile's temporary names: ".barcd-" and six characters of mkstemp.
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // The prefix has 7 characters and the random part 6, hence 13. A name like .barcd-a1B2c3
        // matches, while .barcd-notes.txt is too long and stays.
        if (name.size() != 13 || name.rfind(".barcd-", 0) != 0) continue;
        if (!entry.is_regular_file(ec)) continue;
        if (fs::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

}  // namespace barcd::cli
