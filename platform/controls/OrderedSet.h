#pragma once
// Pointers in the order they were added, each at most once. Adding, finding and removing one
// take constant time (a list keeps the order, a hash index finds an entry in it), so a form
// of half a million controls, or a data source that as many controls refer to, is built and
// taken apart in time linear in their number.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <list>
#include <unordered_map>
#include <vector>

namespace barcd {

template <typename T>
class TOrderedSet {
public:
    using const_iterator = typename std::list<T*>::const_iterator;
    using const_reverse_iterator = typename std::list<T*>::const_reverse_iterator;

    TOrderedSet() = default;
    TOrderedSet(const TOrderedSet& other) {
        for (T* item : other) Insert(item);
    }
    TOrderedSet& operator=(const TOrderedSet&) = delete;

    // Appends item; false, changing nothing, when it is there already.
    bool Insert(T* item) {
        if (Index.count(item)) return false;
        Items.push_back(item);
        Index.emplace(item, std::prev(Items.end()));
        return true;
    }
    // False when it was not there.
    bool Erase(T* item) {
        const auto it = Index.find(item);
        if (it == Index.end()) return false;
        Items.erase(it->second);
        Index.erase(it);
        return true;
    }
    bool Contains(T* item) const { return Index.count(item) != 0; }

    std::size_t size() const { return Items.size(); }
    bool empty() const { return Items.empty(); }
    T* front() const { return Items.front(); }
    T* back() const { return Items.back(); }
    const_iterator begin() const { return Items.begin(); }
    const_iterator end() const { return Items.end(); }
    const_reverse_iterator rbegin() const { return Items.rbegin(); }
    const_reverse_iterator rend() const { return Items.rend(); }

    std::vector<T*> ToVector() const { return {Items.begin(), Items.end()}; }
    friend bool operator==(const TOrderedSet& a, const std::vector<T*>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    std::list<T*> Items;
    std::unordered_map<T*, const_iterator> Index;
};

}  // namespace barcd
