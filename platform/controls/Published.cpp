/*
 * Implements the run-time description of published properties: checking, reading and writing
 * values through stored getters and setters, and looking properties up along a chain of classes. A
 * write goes through Set, which has Checked verify and normalise the value before the setter sees
 * it, so setters can rely on its kind and range. Failures are raised as EPropertyError with the
 * qualified property name in front. That name depends on the Owner pointer, which the TClassInfo
 * constructor fills in.
 */
#include "platform/controls/Published.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/controls/Component.h"
#include "platform/core/SameText.h"

namespace barcd {

namespace {

// The case numbers are the positions of the alternatives in TPropertyValue, so reordering that
// variant means changing them here too.
std::string_view KindOfValue(const TPropertyValue& v) {
    switch (v.index()) {
        case 0: return "a Boolean";
        case 1: return "an integer";
        case 2: return "a number";
        case 3: return "a string";
        default: return "a component";
    }
}

std::string_view Wanted(TPropertyKind kind) {
    switch (kind) {
        case TPropertyKind::Boolean: return "a Boolean";
        case TPropertyKind::Integer: return "an integer";
        case TPropertyKind::Double: return "a number";
        case TPropertyKind::String: return "a string";
        case TPropertyKind::Color: return "a colour";
        case TPropertyKind::Enumeration: return "an enumeration value";
        case TPropertyKind::Component: return "a component";
        case TPropertyKind::Object: return "an object";
    }
    // Reached only for a number outside the enumerators; the switch has no default.
    return "a value";
}

[[noreturn]] void Fail(const TPropertyInfo& p, const std::string& why) {
    throw EPropertyError(p.QualifiedName() + ": " + why);
}

[[noreturn]] void WrongKind(const TPropertyInfo& p, const TPropertyValue& v) {
    Fail(p, "takes " + std::string(Wanted(p.Kind)) + ", not " + std::string(KindOfValue(v)));
}

std::string EnumList(const TPropertyInfo& p) {
    std::string list;
    for (std::size_t i = 0; i < p.EnumNames.size(); ++i) {
        if (i) list += ", ";
        list += p.EnumNames[i];
    }
    return list;
}

}  // namespace

std::string_view PropertyKindName(TPropertyKind kind) {
    switch (kind) {
        case TPropertyKind::Boolean: return "Boolean";
        case TPropertyKind::Integer: return "Integer";
        case TPropertyKind::Double: return "Double";
        case TPropertyKind::String: return "String";
        case TPropertyKind::Color: return "Color";
        case TPropertyKind::Enumeration: return "Enumeration";
        case TPropertyKind::Component: return "Component";
        case TPropertyKind::Object: return "Object";
    }
    return "";
}

std::string DescribeValue(const TPropertyValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[32];
        // 17 significant digits are enough to tell any two doubles apart, at the price of 0.1
        // showing as 0.10000000000000001. The longest result, such as -1.7976931348623157e+308,
        // has 24 characters and fits the buffer.
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    auto* c = std::get<TComponent*>(v);
    return c ? (c->GetName().empty() ? std::string("an unnamed component") : c->GetName())
             : "none";
}

std::string TPropertyInfo::QualifiedName() const {
    // Owner is null until the property has been placed in a TClassInfo; until then the bare name
    // has to do.
    if (!Owner) return std::string(Name);
    return std::string(Owner->ClassName) + "." + std::string(Name);
}

TPropertyValue TPropertyInfo::Get(const TObject& instance) const {
    // ObjectProperty sets only ObjectGetter, so its properties end up here.
    if (!Getter) Fail(*this, "is an object and has no value of its own");
    return Getter(instance);
}

// Returns the value in the form the setter expects, which may differ from the one given: an
// integer becomes a double for a Double property, and a name becomes its index for an Enumeration.
// Other accepted values come back unchanged.
TPropertyValue TPropertyInfo::Checked(const TPropertyValue& v) const {
    switch (Kind) {
        case TPropertyKind::Boolean:
            if (!std::holds_alternative<bool>(v)) WrongKind(*this, v);
            return v;
        case TPropertyKind::Integer:
        case TPropertyKind::Color: {
            if (!std::holds_alternative<std::int64_t>(v)) WrongKind(*this, v);
            const std::int64_t i = std::get<std::int64_t>(v);
            // The value travels as 64 bits but must fit in 32. A colour passes this test first and
            // then the narrower one, so -1 is refused as a colour and 3000000000 as out of range.
            if (i < std::numeric_limits<std::int32_t>::min() ||
                i > std::numeric_limits<std::int32_t>::max())
                Fail(*this, std::to_string(i) + " is out of the 32-bit range");
            if (Kind == TPropertyKind::Color && (i < 0 || i > 0xFFFFFF))
                Fail(*this, std::to_string(i) + " is not a colour (0 to 0xFFFFFF)");
            return v;
        }
        case TPropertyKind::Double:
            // 3 becomes 3.0, so whole numbers need no decimal point. An integer is always finite
            // and skips the test below.
            if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
            if (!std::holds_alternative<double>(v)) WrongKind(*this, v);
            // Infinities and NaN are refused here.
            if (!std::isfinite(std::get<double>(v))) Fail(*this, "takes a finite number");
            return v;
        case TPropertyKind::String:
            if (!std::holds_alternative<std::string>(v)) WrongKind(*this, v);
            return v;
        case TPropertyKind::Enumeration: {
            // Text is matched against the names and turned into an index: with the names Left,
            // Right and Center, "right" gives 1. An integer is taken as the index itself, so 2 is
            // accepted there and 3 is not.
            if (auto* s = std::get_if<std::string>(&v)) {
                if (auto value = EnumValue(*s)) return *value;
                Fail(*this, "\"" + *s + "\" is not one of " + EnumList(*this));
            }
            if (!std::holds_alternative<std::int64_t>(v)) WrongKind(*this, v);
            const std::int64_t i = std::get<std::int64_t>(v);
            if (i < 0 || static_cast<std::size_t>(i) >= EnumNames.size())
                Fail(*this, std::to_string(i) + " is not one of the values 0 to " +
                                std::to_string(EnumNames.size() - 1));
            return v;
        }
        case TPropertyKind::Component:
            if (!std::holds_alternative<TComponent*>(v)) WrongKind(*this, v);
            return v;
        case TPropertyKind::Object:
            Fail(*this, "is an object: set its own properties instead");
    }
    return v;
}

void TPropertyInfo::Set(TObject& instance, const TPropertyValue& value) const {
    if (!Setter) Fail(*this, "cannot be set");
    // Kept outside the try block: errors from Checked already carry the property's name, and
    // catching them below would put it in front twice.
    const TPropertyValue checked = Checked(value);
    try {
        Setter(instance, checked);
    } catch (const EPropertyError& e) {
        // A setter that refuses a value says why; the message says which property.
        Fail(*this, e.what());
    }
}

TPersistent* TPropertyInfo::GetObject(TObject& instance) const {
    // Both conditions matter: the kind alone doesn't guarantee a getter, and calling an empty
    // std::function would throw an unrelated exception.
    if (Kind != TPropertyKind::Object || !ObjectGetter) Fail(*this, "is not an object");
    return ObjectGetter(instance);
}

bool TPropertyInfo::IsDefault(const TObject& instance) const {
    // Variants are equal only when they hold the same alternative, so Default must have the type
    // the getter returns: an integer 0 never equals a double 0.0. Doubles are compared exactly.
    // Without a default or a getter the answer is false.
    return Default && Getter && Getter(instance) == *Default;
}

// The index in EnumNames is the value, so the list must follow the enumeration without gaps from
// 0. If a name occurs twice, the first one wins.
std::optional<std::int64_t> TPropertyInfo::EnumValue(std::string_view name) const {
    for (std::size_t i = 0; i < EnumNames.size(); ++i)
        if (SameText(EnumNames[i], name)) return static_cast<std::int64_t>(i);
    return std::nullopt;
}

std::string_view TPropertyInfo::EnumName(std::int64_t value) const {
    if (value < 0 || static_cast<std::size_t>(value) >= EnumNames.size()) return {};
    return EnumNames[static_cast<std::size_t>(value)];
}

TClassInfo::TClassInfo(std::string_view className, const TClassInfo* parent,
                       std::vector<TPropertyInfo> published, TComponentFactory factory)
    : ClassName(className), Parent(parent), Published(std::move(published)), Factory(factory) {
    // Done after the list has been moved into the member, so the descriptions marked are the ones
    // kept. They point back at this object, which must therefore stay where it is.
    for (auto& p : Published) p.Owner = this;
}

// Recursion puts the root class's properties first. The pointers lead into each class's Published
// vector, so they last only while that vector is left unchanged. A property declared again in a
// derived class is listed twice, once for each class.
std::vector<const TPropertyInfo*> TClassInfo::AllProperties() const {
    std::vector<const TPropertyInfo*> all = Parent ? Parent->AllProperties()
                                                   : std::vector<const TPropertyInfo*>{};
    for (const auto& p : Published) all.push_back(&p);
    return all;
}

const TPropertyInfo* TClassInfo::Find(std::string_view name) const {
    // Searches from the derived class upwards, the reverse of AllProperties, so a property
    // declared again hides the inherited one. If both a class and its parent declare Color,
    // "color" finds the derived one.
    for (const TClassInfo* c = this; c; c = c->Parent)
        for (const auto& p : c->Published)
            if (SameText(p.Name, name)) return &p;
    return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    // Classes are compared by address, not by name, and a class counts as inheriting from itself.
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &other) return true;
    return false;
}

namespace detail {

// Requires a non-null component; the setters built by Make call it only for one that failed the
// cast. The property name is ignored because Set catches this error and puts the qualified name in
// front.
void WrongClass(std::string_view, const TComponent* given, std::string_view wanted) {
    throw EPropertyError((given->GetName().empty() ? std::string("the component")
                                                   : given->GetName()) +
                         " is a " + std::string(given->ClassType().ClassName) + ", not a " +
                         std::string(wanted));
}

}  // namespace detail

}  // namespace barcd
