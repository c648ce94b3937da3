#pragma once
// A small description of a class's published properties, in declaration order: what form
// and report files store and what the streaming sets back, through the setters, in this order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Object.h"

namespace barcd {

class TComponent;

enum class TPropertyKind { Boolean, Integer, Double, String, Color, Enumeration, Component };

using TPropertyValue = std::variant<bool, std::int64_t, double, std::string, TComponent*>;

struct TPropertyInfo {
    std::string_view Name;
    TPropertyKind Kind;
    std::optional<TPropertyValue> Default;   // the declared default; none means always stored
    std::vector<std::string_view> EnumNames; // Enumeration: names by value
    std::function<TPropertyValue(const TObject&)> Get;
    std::function<void(TObject&, const TPropertyValue&)> Set;
};

struct TClassInfo {
    std::string_view ClassName;
    const TClassInfo* Parent = nullptr;       // inherited properties come first
    std::vector<TPropertyInfo> Published;

    // Inherited first, then this class's, each in declaration order.
    std::vector<const TPropertyInfo*> AllProperties() const;
    const TPropertyInfo* Find(std::string_view name) const;
};

}  // namespace barcd
