#pragma once
// The one description of a class's published properties, in declaration order: what form
// and report files store, what the streaming sets back through the setters in this order,
// and what the command line sets a control through.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Api.h"

namespace barcd {

class TComponent;
class TPersistent;
struct TClassInfo;

enum class TPropertyKind { Boolean, Integer, Double, String, Color, Enumeration, Component, Object };

BARCD_API std::string_view PropertyKindName(TPropertyKind kind);

// Integer, Color and Enumeration values travel as int64; Component as a pointer (nullptr for
// none). An Object property has no value of its own: its nested properties are set instead.
using TPropertyValue = std::variant<bool, std::int64_t, double, std::string, TComponent*>;

// A value that a property cannot take: wrong kind, out of range, or of the wrong class.
class BARCD_API EPropertyError : public EError {
public:
    explicit EPropertyError(const std::string& message) : EError(TErrorKind::Property, message) {}
};

struct BARCD_API TPropertyInfo {
    std::string_view Name;
    TPropertyKind Kind = TPropertyKind::Integer;
    std::optional<TPropertyValue> Default;   // the declared default; none means always stored
    std::vector<std::string_view> EnumNames; // Enumeration: names by value
    std::string_view EnumTypeName;           // Enumeration: the type ("TBarCodeType")
    const TClassInfo* ObjectClass = nullptr; // Object: the nested object's class
    std::function<TPropertyValue(const TObject&)> Getter;
    std::function<void(TObject&, const TPropertyValue&)> Setter;
    std::function<TPersistent*(TObject&)> ObjectGetter;  // Object only
    const TClassInfo* Owner = nullptr;       // the class that declares it
    // A file name: files store it relative to their own folder where they can.
    bool IsFileName = false;
    // A component's 8-bit Latin-1 text (files carry UTF-8); other strings are UTF-8.
    bool IsLatin1Text = false;
    // Set only once the whole file is read and its references resolved, before Loaded runs
    // (a data set's Active, so that Loaded finds the fields).
    bool AfterLoaded = false;

    TPropertyValue Get(const TObject& instance) const;
    // Checks the value's kind and range first; EPropertyError names the property and why.
    // An integer given for a Double property is taken as that number.
    void Set(TObject& instance, const TPropertyValue& value) const;
    TPropertyValue Checked(const TPropertyValue& value) const;
    TPersistent* GetObject(TObject& instance) const;
    // A value equal to the declared default is not stored.
    bool IsDefault(const TObject& instance) const;
    std::optional<std::int64_t> EnumValue(std::string_view name) const;  // case-insensitive
    std::string_view EnumName(std::int64_t value) const;                 // empty if none
    std::string QualifiedName() const;  // "TPrintBarcode.BarCodeType"
};

using TComponentFactory = TComponent* (*)(TComponent* AOwner);

struct BARCD_API TClassInfo {
    TClassInfo(std::string_view className, const TClassInfo* parent,
               std::vector<TPropertyInfo> published, TComponentFactory factory = nullptr);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    std::string_view ClassName;
    const TClassInfo* Parent = nullptr;       // inherited properties come first
    std::vector<TPropertyInfo> Published;
    TComponentFactory Factory = nullptr;      // components that files can create

    // Inherited first, then this class's, each in declaration order.
    std::vector<const TPropertyInfo*> AllProperties() const;
    const TPropertyInfo* Find(std::string_view name) const;
    bool InheritsFrom(const TClassInfo& other) const;
};

// What a property value looks like in a message: 12, 1.5, true, "text", Products.
BARCD_API std::string DescribeValue(const TPropertyValue& value);

// ---- builders: a property from its getter and setter member functions

namespace detail {

template <class T> struct TGetterTraits;
template <class C, class R> struct TGetterTraits<R (C::*)() const> {
    using Class = C;
    using Value = std::decay_t<R>;
};
template <class C, class R> struct TGetterTraits<R (C::*)()> {
    using Class = C;
    using Value = std::decay_t<R>;
};
template <class T> struct TSetterTraits;
template <class C, class A> struct TSetterTraits<void (C::*)(A)> {
    using Class = C;
    using Value = std::decay_t<A>;
};

template <auto Set>
using TArgOf = typename TSetterTraits<decltype(Set)>::Value;
// The more derived of the getter's and the setter's classes (one may be inherited).
template <auto Get, auto Set>
using TClassOf = std::conditional_t<
    std::is_base_of_v<typename TGetterTraits<decltype(Get)>::Class,
                      typename TSetterTraits<decltype(Set)>::Class>,
    typename TSetterTraits<decltype(Set)>::Class, typename TGetterTraits<decltype(Get)>::Class>;

[[noreturn]] BARCD_API void WrongClass(std::string_view property, const TComponent* given,
                             std::string_view wanted);

// Setters receive values that TPropertyInfo::Set has already checked for kind and range.
template <auto Get, auto Set>
TPropertyInfo Make(std::string_view name, TPropertyKind kind, std::optional<TPropertyValue> def) {
    using C = TClassOf<Get, Set>;
    using A = TArgOf<Set>;
    TPropertyInfo p;
    p.Name = name;
    p.Kind = kind;
    p.Default = std::move(def);
    p.Getter = [](const TObject& o) -> TPropertyValue {
        const auto value = (static_cast<const C&>(o).*Get)();
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) return value;
        else if constexpr (std::is_enum_v<std::decay_t<decltype(value)>>)
            return static_cast<std::int64_t>(value);
        else if constexpr (std::is_integral_v<std::decay_t<decltype(value)>>)
            return static_cast<std::int64_t>(value);
        else if constexpr (std::is_floating_point_v<std::decay_t<decltype(value)>>)
            return static_cast<double>(value);
        else if constexpr (std::is_pointer_v<std::decay_t<decltype(value)>>)
            return static_cast<TComponent*>(
                const_cast<std::remove_const_t<std::remove_pointer_t<decltype(value)>>*>(value));
        else return std::string(value);
    };
    p.Setter = [name](TObject& o, const TPropertyValue& v) {
        (void)name;  // only component references name the property in their error
        C& c = static_cast<C&>(o);
        if constexpr (std::is_same_v<A, bool>) (c.*Set)(std::get<bool>(v));
        else if constexpr (std::is_enum_v<A> || std::is_integral_v<A>)
            (c.*Set)(static_cast<A>(std::get<std::int64_t>(v)));
        else if constexpr (std::is_floating_point_v<A>) (c.*Set)(std::get<double>(v));
        else if constexpr (std::is_pointer_v<A>) {
            TComponent* given = std::get<TComponent*>(v);
            auto* typed = dynamic_cast<A>(given);
            if (given && !typed)
                WrongClass(name, given, std::remove_pointer_t<A>::ClassInfo().ClassName);
            (c.*Set)(typed);
        } else (c.*Set)(std::get<std::string>(v));
    };
    return p;
}

template <class T>
std::optional<TPropertyValue> DefaultOf(const std::optional<T>& def) {
    if (!def) return std::nullopt;
    if constexpr (std::is_enum_v<T>) return TPropertyValue(static_cast<std::int64_t>(*def));
    else return TPropertyValue(*def);
}

}  // namespace detail

template <auto Get, auto Set>
TPropertyInfo BooleanProperty(std::string_view name, std::optional<bool> def = std::nullopt) {
    return detail::Make<Get, Set>(name, TPropertyKind::Boolean, detail::DefaultOf(def));
}

template <auto Get, auto Set>
TPropertyInfo IntegerProperty(std::string_view name,
                              std::optional<std::int64_t> def = std::nullopt) {
    return detail::Make<Get, Set>(name, TPropertyKind::Integer, detail::DefaultOf(def));
}

template <auto Get, auto Set>
TPropertyInfo ColorProperty(std::string_view name, std::optional<std::int64_t> def = std::nullopt) {
    return detail::Make<Get, Set>(name, TPropertyKind::Color, detail::DefaultOf(def));
}

template <auto Get, auto Set>
TPropertyInfo DoubleProperty(std::string_view name, std::optional<double> def = std::nullopt) {
    return detail::Make<Get, Set>(name, TPropertyKind::Double, detail::DefaultOf(def));
}

template <auto Get, auto Set>
TPropertyInfo StringProperty(std::string_view name,
                             std::optional<std::string> def = std::nullopt) {
    return detail::Make<Get, Set>(name, TPropertyKind::String, detail::DefaultOf(def));
}

// An enumeration stored by value, written and read by its names.
template <auto Get, auto Set>
TPropertyInfo EnumProperty(std::string_view name, std::string_view typeName,
                           std::vector<std::string_view> names,
                           std::optional<typename detail::TGetterTraits<decltype(Get)>::Value>
                               def = std::nullopt) {
    TPropertyInfo p = detail::Make<Get, Set>(name, TPropertyKind::Enumeration, detail::DefaultOf(def));
    p.EnumNames = std::move(names);
    p.EnumTypeName = typeName;
    return p;
}

// A component's text, in Latin-1.
template <auto Get, auto Set>
TPropertyInfo TextProperty(std::string_view name) {
    TPropertyInfo p = StringProperty<Get, Set>(name);
    p.IsLatin1Text = true;
    return p;
}

// A string that names a file.
template <auto Get, auto Set>
TPropertyInfo FileNameProperty(std::string_view name) {
    TPropertyInfo p = StringProperty<Get, Set>(name, std::string());
    p.IsFileName = true;
    return p;
}

// Any property, set only once the whole of its file is read (before Loaded).
inline TPropertyInfo AfterLoaded(TPropertyInfo p) {
    p.AfterLoaded = true;
    return p;
}

// A reference to another component of the setter's class (or none).
template <auto Get, auto Set>
TPropertyInfo ComponentProperty(std::string_view name) {
    return detail::Make<Get, Set>(name, TPropertyKind::Component, std::nullopt);
}

// A nested object the instance owns (a page, a size): its own properties are stored.
template <auto Get>
TPropertyInfo ObjectProperty(std::string_view name, const TClassInfo& nested) {
    using C = typename detail::TGetterTraits<decltype(Get)>::Class;
    TPropertyInfo p;
    p.Name = name;
    p.Kind = TPropertyKind::Object;
    p.ObjectClass = &nested;
    p.ObjectGetter = [](TObject& o) -> TPersistent* { return (static_cast<C&>(o).*Get)(); };
    return p;
}

}  // namespace barcd
