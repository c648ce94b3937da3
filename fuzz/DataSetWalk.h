#pragma once
// A data set walked every way its cursor goes: forwards, backwards (re-stepping the source
// past the kept records), First, Last, MoveBy and RecordCount must all agree.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/data/DataSet.h"

namespace barcd::fuzz {

using TRecord = std::vector<std::string>;

inline TRecord Current(const TDataSet& ds) {
    TRecord r;
    for (const auto& f : ds.GetFields()) r.push_back(f->GetAsString());
    return r;
}

inline std::string Show(const TRecord& r) {
    std::string s = "[";
    for (const auto& v : r) s += "\"" + v + "\" ";
    return s + "]";
}

// Opens the data set and gives its records as read forwards. Each step back past the kept
// records starts the source again, so a long data set is walked back only maxStepsBack.
inline std::vector<TRecord> WalkEveryWay(TDataSet& ds, long maxStepsBack = 40) {
    ds.Open();
    std::vector<TRecord> forward;
    FUZZ_CHECK(ds.GetBof(), "an opened data set does not begin at its first record");
    while (!ds.GetEof()) {
        FUZZ_CHECK(ds.GetRecNo() == static_cast<long>(forward.size()) + 1,
                   "RecNo " + std::to_string(ds.GetRecNo()) + " at record " +
                       std::to_string(forward.size() + 1));
        forward.push_back(Current(ds));
        ds.Next();
    }
    const long n = static_cast<long>(forward.size());
    FUZZ_CHECK(ds.GetRecordCount() == n, "RecordCount " + std::to_string(ds.GetRecordCount()) +
                                             " after walking " + std::to_string(n) + " records");
    if (n == 0) {
        FUZZ_CHECK(ds.IsEmpty() && ds.GetRecNo() == 0, "no records, yet a current one");
        return forward;
    }
    ds.Last();
    FUZZ_CHECK(ds.GetRecNo() == n && Current(ds) == forward.back(), "Last is not the last");
    const long stop = std::max(1L, n - maxStepsBack);
    for (long i = n; i >= stop; --i) {
        FUZZ_CHECK(ds.GetRecNo() == i && Current(ds) == forward[static_cast<std::size_t>(i - 1)],
                   "walking back, record " + std::to_string(i) + " reads " + Show(Current(ds)));
        ds.Prior();
    }
    if (stop == 1)
        FUZZ_CHECK(ds.GetBof() && ds.GetRecNo() == 1, "walking back does not end at record 1");
    ds.First();
    const long moved = ds.MoveBy(n / 2);
    FUZZ_CHECK(moved == n / 2 && Current(ds) == forward[static_cast<std::size_t>(n / 2)],
               "MoveBy reaches another record");
    FUZZ_CHECK(ds.MoveBy(-n) == -(n / 2) && ds.GetRecNo() == 1, "MoveBy back past the start");
    return forward;
}

}  // namespace barcd::fuzz
