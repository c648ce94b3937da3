/*
 * Turns a tree of components into JSON text and back. For writing, TWriter groups the root's
 * components by parent and PropertiesOf gathers the properties that differ from their defaults.
 * For reading, TDomBuilder turns the text into a JSON tree that TReader walks: it creates the
 * components first, then settles references between them, then the properties put off until then,
 * and calls Loaded last. That order matters, because each pass relies on what the earlier ones
 * made. File names are stored relative to the file's folder and made whole again on reading. What
 * the text gets wrong is thrown as EFileError with its place, a line and column for bad syntax and
 * a JSON pointer otherwise.
 */
#include "platform/streaming/ComponentFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <unordered_map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Latin1.h"
#include "platform/graphics/OutputFile.h"
#include "platform/graphics/Types.h"

namespace barcd {

namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// ---- reading JSON: depth and duplicate keys checked as it is parsed

std::string Escape(std::string_view token) {
    // A JSON pointer token: "~" and "/" are escaped.
    std::string out;
    // One pass over the input, so the "~" of an escape just written is not escaped again: "a/b~c"
    // becomes "a~1b~0c".
    for (char c : token) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// Receives the parser's events and builds the tree itself, because the library's own tree builder
// accepts a repeated key without a word. Frames is the stack of arrays and objects still open,
// innermost last. Text is a view, so the parsed text must outlive the builder.
class TDomBuilder : public nlohmann::json_sax<json> {
public:
    // The file's name as its messages show it.
    TDomBuilder(const std::string& name, std::string_view text) : Name(Echoed(name)), Text(text) {}

    json Root;

    bool null() override { return Add(nullptr); }
    bool boolean(bool v) override { return Add(v); }
    bool number_integer(number_integer_t v) override { return Add(v); }
    // The parser reports a whole number without a minus sign here and a negative one as
    // number_integer. The stored type keeps that difference, and Convert needs it for its range
    // check. A whole number too big for 64 bits arrives as number_float.
    bool number_unsigned(number_unsigned_t v) override { return Add(v); }
    bool number_float(number_float_t v, const string_t&) override { return Add(v); }
    bool string(string_t& v) override { return Add(v); }
    bool binary(binary_t&) override { return Add(nullptr); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool key(string_t& k) override {
        // The parser reports a key only inside an open object, so there is a frame to look at.
        Frame& f = Frames.back();
        if (!f.Keys.insert(k).second)
            throw EFileError(Name + ": " + Pointer(false) + ": the key " + Quoted(k) + " appears twice");
        f.Key = k;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool end_array() override { return Close(); }
    // Throws instead of returning false, so parsing ends here and ParseJson has no result to
    // check.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        throw EFileError(Name + ": " + Where(position) + ": " + Reason(e.what()));
    }

private:
    // An open array or object. Value points into the tree under Root and stays valid while the
    // frame is open: values are appended only to the innermost container, so no outer one can grow
    // and move its elements. Keys holds the keys met so far, and Key the latest one, whose value
    // is being read or comes next.
    struct Frame {
        json* Value;
        std::set<std::string> Keys;
        std::string Key;
    };

    bool Add(json value) {
        // No open container means the whole document is a single value, such as 5. It is kept here
        // and refused later by TReader::Read, which wants an object.
        if (Frames.empty()) {
            Root = std::move(value);
            return true;
        }
        Slot(std::move(value));
        return true;
    }

    // Puts the value into the innermost open array or object and gives its place. A key is
    // new in its object (checked as it is read), so it is appended without the ordered map's
    // search for it, which would make an object of many keys take quadratic time.
    json* Slot(json value) {
        json& top = *Frames.back().Value;
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        // ordered_json keeps an object as a class derived from a vector of pairs. The cast reaches
        // that vector, whose emplace_back simply adds at the end.
        auto& entries = static_cast<std::vector<std::pair<const std::string, json>>&>(
            top.get_ref<json::object_t&>());
        entries.emplace_back(Frames.back().Key, std::move(value));
        return &entries.back().second;
    }

    bool Open(json value) {
        // Checked before the value is added, so the limit counts containers and a plain value may
        // still stand inside the deepest one. It also bounds the recursion of the code that walks
        // the tree. A component takes two levels more than its parent, one for the "children"
        // array and one for its own object.
        if (static_cast<int>(Frames.size()) >= MaxComponentFileDepth)
            throw EFileError(Name + ": " + Pointer(true) + ": nested deeper than " +
                             std::to_string(MaxComponentFileDepth) + " levels");
        json* slot;
        if (Frames.empty()) {
            Root = std::move(value);
            slot = &Root;
        } else {
            slot = Slot(std::move(value));
        }
        // The frame keeps the address inside the tree, not that of the local value, which has been
        // moved from.
        Frames.push_back({slot, {}, {}});
        return true;
    }

    bool Close() {
        Frames.pop_back();
        return true;
    }

    // Where the innermost open value stands; with next, where the next value in it will.
    std::string Pointer(bool next) const {
        std::string p;
        for (std::size_t i = 0; i < Frames.size(); ++i) {
            const Frame& f = Frames[i];
            const bool last = i + 1 == Frames.size();
            if (last && !next) break;
            // An outer array already holds the element being read, so its index is the size less
            // one; in the innermost array the next element will stand at the size. With two
            // children read and a third about to open this gives "/object/children/2", and the
            // same once inside the third, when the size is 3.
            if (f.Value->is_array()) p += "/" + std::to_string(f.Value->size() - (last ? 0 : 1));
            else p += "/" + Escape(f.Key);
        }
        return p.empty() ? "/" : p;
    }

    std::string Where(std::size_t position) const {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i + 1 < position && i < Text.size(); ++i) {
            if (Text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    static std::string Reason(std::string what) {
        // nlohmann's text reads "[json.exception...] parse error at line 1, column 7: why".
        const auto column = what.find("column ");
        // The search starts at "column " so that the cut falls after the library's own place,
        // which Where already gives. Without that word it starts at the beginning, and without a
        // colon the message is kept whole.
        const auto colon = what.find(": ", column == std::string::npos ? 0 : column);
        if (colon != std::string::npos) what = what.substr(colon + 2);
        return "not valid JSON: " + what;
    }

    std::string Name;
    std::string_view Text;
    std::vector<Frame> Frames;
};

json ParseJson(std::string_view text, const std::string& name) {
    TDomBuilder builder(name, text);
    // The result is not looked at, since the builder throws on every failure it is told of.
    json::sax_parse(text.begin(), text.end(), &builder);
    return std::move(builder.Root);
}

// ---- values

std::string KindOf(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a Boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a value";
    }
}

std::string Shown(const json& v) {
    std::string text = v.dump();
    // Cut to 57 bytes and three dots, 60 in all, so that a long value cannot swamp the message.
    // Without an indent, dump gives a single line.
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

// The name to store for a file: with the folder "/work/forms", "/work/data/x.db" becomes
// "../data/x.db". A name that is already relative is kept as it is, and with no folder given so is
// an absolute one.
std::string RelativeTo(const std::string& file, const std::string& folder) {
    if (file.empty() || folder.empty()) return file;
    const fs::path path(file);
    if (path.is_relative()) return file;
    // Relative also when it lies beside the folder ("../data/x.db"): the two move together.
    const fs::path relative = path.lexically_relative(fs::path(folder).lexically_normal());
    // An empty result means there is no relative way from the folder to the file, as between two
    // Windows drives, so the absolute name is stored.
    if (relative.empty()) return file;
    // Forward slashes on every platform, so that a file written on one can be read on another.
    return relative.generic_string();
}

// The reverse of RelativeTo: "../data/x.db" against "/work/forms" gives "/work/data/x.db". It
// works on the text of the path alone, so the file need not exist.
std::string ResolvedAgainst(const std::string& file, const std::string& folder) {
    if (file.empty() || folder.empty() || fs::path(file).is_absolute()) return file;
    return (fs::path(folder) / file).lexically_normal().string();
}

// ---- writing

json PropertiesOf(TObject& object, const TClassInfo& info, const std::string& folder);

// The property's Kind decides which alternative of the variant is read; std::get throws if the
// value holds another.
json ValueOf(const TPropertyInfo& p, const TPropertyValue& value, const std::string& folder) {
    switch (p.Kind) {
        case TPropertyKind::Boolean: return std::get<bool>(value);
        case TPropertyKind::Integer: return std::get<std::int64_t>(value);
        case TPropertyKind::Double: return std::get<double>(value);
        case TPropertyKind::String: {
            const std::string& s = std::get<std::string>(value);
            // JSON text is UTF-8, so Latin-1 text is converted here and back in Convert. Both test
            // this flag before IsFileName, and the two must keep the same order.
            if (p.IsLatin1Text) return Latin1ToUtf8(s);
            if (p.IsFileName) return RelativeTo(s, folder);
            return s;
        }
        case TPropertyKind::Color:
            return ColorToHex(static_cast<TColor>(std::get<std::int64_t>(value)));
        case TPropertyKind::Enumeration: {
            const std::int64_t v = std::get<std::int64_t>(value);
            std::string_view name = p.EnumName(v);
            if (name.empty()) return v;
            return std::string(name);
        }
        case TPropertyKind::Component: {
            TComponent* c = std::get<TComponent*>(value);
            // A component is stored by its name, which Read looks up once the whole tree exists;
            // null stands for no component.
            return c ? json(c->GetName()) : json(nullptr);
        }
        // PropertiesOf goes into nested objects itself and does not bring them here.
        case TPropertyKind::Object: break;
    }
    return nullptr;
}

json PropertiesOf(TObject& object, const TClassInfo& info, const std::string& folder) {
    json props = json::object();
    for (const TPropertyInfo* p : info.AllProperties()) {
        if (p->Kind == TPropertyKind::Object) {
            TPersistent* nested = p->GetObject(object);
            if (!nested) continue;
            json inner = PropertiesOf(*nested, *p->ObjectClass, folder);
            // A nested object with nothing but defaults is left out altogether, as a plain
            // property at its default is. On reading, the newly made component then keeps the
            // values it was created with.
            if (!inner.empty()) props[std::string(p->Name)] = std::move(inner);
            continue;
        }
        if (p->IsDefault(object)) continue;
        props[std::string(p->Name)] = ValueOf(*p, p->Get(object), folder);
    }
    return props;
}

// The file's text: each component on a line of its own, its children on the lines below it,
// two spaces further in (down to a depth no real file reaches), so the text is at most a few
// times its compact form; or, spaced, the compact form itself.
class TWriter {
public:
    TWriter(TComponent& root, const std::string& folder) : Root(root), Folder(folder) {
        // Who sits on whom, found once: every component of the file is the root's.
        for (TComponent* k : root.GetComponents()) {
            // Text writes the root itself. Filed here with no parent, it would become its own
            // child and Component would recurse without end.
            if (k == &root) continue;
            TComponent* parent = k->GetParentComponent();
            // A component with no parent is filed under the root, so it is still written. Siblings
            // keep the order of GetComponents, which is the order they are created in when the
            // file is read.
            Children[parent ? parent : &root].push_back(k);
        }
    }

    std::string Text(std::string_view kind, bool indented) {
        Indented = indented;
        // Text may be called again on the same writer, as WriteComponentFile does, and the last
        // call moved the string out, so it is emptied before anything is added.
        Out.clear();
        Out += Indented ? "{\n  \"barcd\": " : "{\"barcd\":";
        Scalar(std::string(kind));
        Out += Indented ? ",\n  \"version\": " : ",\"version\":";
        Out += std::to_string(ComponentFileVersion);
        Out += Indented ? ",\n  \"object\": " : ",\"object\":";
        Component(Root, 1);
        Out += Indented ? "\n}\n" : "}\n";
        return std::move(Out);
    }

private:
    // Deeper levels share one indentation of 32 spaces. Otherwise the spaces alone would grow with
    // the square of the depth in a long chain of components.
    static constexpr int MaxIndentLevels = 16;

    void Inline(const json& v) {
        if (v.is_object() || v.is_array()) {
            const bool object = v.is_object();
            Out += object ? '{' : '[';
            bool first = true;
            // For an array, items() gives the indexes as keys, which is why keys are written for
            // objects only.
            for (const auto& [key, value] : v.items()) {
                if (!first) Out += Indented ? ", " : ",";
                first = false;
                if (object) {
                    Scalar(key);
                    Out += Indented ? ": " : ":";
                }
                Inline(value);
            }
            Out += object ? '}' : ']';
            return;
        }
        Scalar(v);
    }

    // One serializer for the whole text: making one for each value costs more than the rest.
    void Scalar(const json& v) { Serializer.dump(v, false, false, 0); }

    // Starts with a comma, so it may only follow another member; Component makes sure of that by
    // writing "class" first. The key is not escaped, so pass plain literals.
    void Key(const char* key) {
        Out += Indented ? ", \"" : ",\"";
        Out += key;
        Out += Indented ? "\": " : "\":";
    }

    // Writes one component and, by recursion, those that sit on it. Name, properties and children
    // appear only when there is something to say, and TReader::Create treats each of them as
    // optional.
    void Component(TComponent& c, int level) {
        Out += Indented ? "{\"class\": " : "{\"class\":";
        Scalar(std::string(c.ClassType().ClassName));
        if (!c.GetName().empty()) {
            Key("name");
            Scalar(c.GetName());
        }
        const json props = PropertiesOf(c, c.ClassType(), Folder);
        if (!props.empty()) {
            Key("properties");
            Inline(props);
        }
        const auto it = Children.find(&c);
        if (it != Children.end()) {
            Key("children");
            Out += '[';
            bool first = true;
            for (TComponent* child : it->second) {
                if (!first) Out += ',';
                first = false;
                // Each child starts a line one level further in than its parent, and the closing
                // bracket returns to the parent's level. For the root at level 1 that is four
                // spaces for the children and two for the bracket.
                NewLine(level + 1);
                Component(*child, level + 1);
            }
            NewLine(level);
            Out += ']';
        }
        Out += '}';
    }

    void NewLine(int level) {
        if (!Indented) return;
        Out += '\n';
        Out.append(2 * static_cast<std::size_t>(std::min(level, MaxIndentLevels)), ' ');
    }

    TComponent& Root;
    const std::string& Folder;
    // The components that sit on each parent; a component with none has no entry. The pointers are
    // borrowed, so the tree must not change while the writer is in use.
    std::unordered_map<TComponent*, std::vector<TComponent*>> Children;
    bool Indented = true;
    std::string Out;
    // Writes straight into Out, so serialized values and the pieces appended by hand land in
    // order. It is bound to the member itself and goes on working after Text has moved the
    // contents away. Out must stay declared before it.
    nlohmann::detail::serializer<json> Serializer{nlohmann::detail::output_adapter<char>(Out), ' '};
};

// ---- reading

class TReader {
public:
    // A reader serves one document: the lists below fill up during Read and are not emptied
    // afterwards.
    TReader(const std::string& name, std::string folder)
        : Name(Echoed(name)), Folder(std::move(folder)) {}

    std::unique_ptr<TComponent> Read(const json& doc, std::string_view kind,
                                     const TClassInfo& rootClass);

private:
    // A property to be set after the whole tree is made. Value points into the parsed document,
    // which must therefore outlive Read. Instance is the object that has the property, which is
    // either Component or an object nested in it.
    struct TPending {
        TComponent* Component;
        const TPropertyInfo* Property;
        const json* Value;
        std::string Pointer;
        TObject* Instance;
    };

    [[noreturn]] void Fail(const std::string& pointer, const std::string& why) const {
        throw EFileError(Name + ": " + (pointer.empty() ? "/" : pointer) + ": " + why);
    }

    // Refuses a key that is not in the list, so a misspelt one is reported instead of ignored. It
    // does not ask for the listed keys to be there; callers check those they need.
    void ExpectKeys(const json& o, const std::string& pointer,
                    std::initializer_list<std::string_view> allowed) const {
        if (!o.is_object()) Fail(pointer, "must be an object, not " + KindOf(o));
        for (const auto& [key, value] : o.items()) {
            bool known = false;
            for (auto a : allowed) known = known || key == a;
            if (!known) Fail(pointer + "/" + Escape(key), "unknown key " + Quoted(key));
        }
    }

    TComponent* Create(const json& o, const std::string& pointer, TComponent* root,
                       TComponent* parent);
    void SetProperties(TObject& object, const TClassInfo& info, const json& props,
                       const std::string& pointer, TComponent& component);
    TPropertyValue Convert(const TPropertyInfo& p, const json& v, const std::string& pointer) const;
    void Apply(const TPropertyInfo& p, TObject& object, const TPropertyValue& value,
               const std::string& pointer) const;

    std::string Name;
    std::string Folder;
    // Each component as it is made, so a parent comes before its children. The pointers are
    // borrowed: the root frees the components.
    std::vector<TComponent*> InFileOrder;
    std::vector<TPending> References;
    std::vector<TPending> Deferred;
};

std::unique_ptr<TComponent> TReader::Read(const json& doc, std::string_view kind,
                                          const TClassInfo& rootClass) {
    ExpectKeys(doc, "", {"barcd", "version", "object"});
    // The [] of a const JSON object needs the key to exist, so contains is asked first here and
    // below. ExpectKeys has already made sure that doc is an object.
    if (!doc.contains("barcd") || doc["barcd"] != kind)
        Fail("/barcd", "a " + std::string(kind) + " file says \"barcd\": \"" + std::string(kind) +
                           "\"" + (doc.contains("barcd") ? ", not " + Shown(doc["barcd"]) : ""));
    if (!doc.contains("version") || !doc["version"].is_number_integer())
        Fail("/version", "the file's version is missing");
    if (doc["version"] != ComponentFileVersion)
        Fail("/version", "version " + Shown(doc["version"]) + " is not known here (this is " +
                             std::to_string(ComponentFileVersion) + ")");
    if (!doc.contains("object")) Fail("/object", "the file holds no object");
    const json& object = doc["object"];
    ExpectKeys(object, "/object", {"class", "name", "properties", "children"});
    if (!object.contains("class") || !object["class"].is_string())
        Fail("/object/class", "the class is missing");
    const TClassInfo* info = FindClass(object["class"].get<std::string>());
    // Checked before anything is made. A class that is not registered passes here and is reported
    // by Create.
    if (info && !info->InheritsFrom(rootClass))
        Fail("/object/class", "a " + std::string(kind) + " file holds a " +
                                  std::string(rootClass.ClassName) + ", not a " +
                                  std::string(info->ClassName));

    std::unique_ptr<TComponent> root;
    try {
        root.reset(Create(object, "/object", nullptr, nullptr));
        // References wait until now because a property may name a component that stands later in
        // the file.
        for (const TPending& r : References) {
            if (r.Value->is_null()) {
                // The cast picks the variant's component alternative for an explicit null.
                Apply(*r.Property, *r.Instance, static_cast<TComponent*>(nullptr), r.Pointer);
                continue;
            }
            if (!r.Value->is_string())
                Fail(r.Pointer, "takes a component's name, not " + KindOf(*r.Value));
            const std::string target = r.Value->get<std::string>();
            // The root's own name is tried first, so a property can also refer to the root itself.
            TComponent* found = root->GetName() == target ? root.get() : root->FindComponent(target);
            if (!found) Fail(r.Pointer, "no component named " + Quoted(target) + " in the file");
            Apply(*r.Property, *r.Instance, found, r.Pointer);
        }
        // Data sets open before Loaded, so that Loaded finds their fields; the controls
        // are still loading and take the data without drawing.
        for (const TPending& d : Deferred)
            Apply(*d.Property, *d.Instance, Convert(*d.Property, *d.Value, d.Pointer), d.Pointer);
        // Comes last, when references and data are in place, and reaches each parent before its
        // children.
        for (TComponent* c : InFileOrder) c->Loaded();
    } catch (...) {
        root.reset();  // frees everything made so far
        throw;
    }
    return root;
}

// Makes the component described by o and then its children. The outermost call has neither root
// nor parent, and the component it makes becomes the root for the calls below it. The order is
// fixed: Loading comes before anything is set, and the name, the parent and the component's own
// properties before its children.
TComponent* TReader::Create(const json& o, const std::string& pointer, TComponent* root,
                            TComponent* parent) {
    ExpectKeys(o, pointer, {"class", "name", "properties", "children"});
    if (!o.contains("class") || !o["class"].is_string())
        Fail(pointer + "/class", "the class is missing");
    const std::string className = o["class"].get<std::string>();
    const TClassInfo* info = FindClass(className);
    if (!info) Fail(pointer + "/class", "unknown class " + Quoted(className));

    TComponent* c = info->Factory(root);
    // Until Read gets the root back, nothing else would free it if a step below threw. A child is
    // not guarded, since a second owner would free it twice.
    std::unique_ptr<TComponent> guard(root ? nullptr : c);  // the root frees the others
    InFileOrder.push_back(c);
    c->Loading();
    if (o.contains("name")) {
        if (!o["name"].is_string()) Fail(pointer + "/name", "a name is a string");
        try {
            c->SetName(o["name"].get<std::string>());
        } catch (const EComponentError& e) {
            Fail(pointer + "/name", e.what());
        }
    }
    try {
        // The parent may refuse the child or the child the parent, as a TQRBand does when offered
        // anything but a report. The message then points at the child's class.
        if (parent) c->SetParentComponent(parent);
    } catch (const EComponentError& e) {
        Fail(pointer + "/class", e.what());
    }
    if (o.contains("properties"))
        SetProperties(*c, c->ClassType(), o["properties"], pointer + "/properties", *c);
    if (o.contains("children")) {
        const json& children = o["children"];
        if (!children.is_array()) Fail(pointer + "/children", "must be an array");
        // Directly under the root no root was passed in, so c itself is handed on as the root;
        // further down the same root is passed along.
        for (std::size_t i = 0; i < children.size(); ++i)
            Create(children[i], pointer + "/children/" + std::to_string(i), root ? root : c, c);
    }
    // Gives up ownership to the caller; for a child the guard is empty and this does nothing.
    guard.release();
    return c;
}

// Sets the properties found in props, going into nested objects with the same component.
// References and the properties marked AfterLoaded are only noted here, and Read sets them later.
void TReader::SetProperties(TObject& object, const TClassInfo& info, const json& props,
                            const std::string& pointer, TComponent& component) {
    if (!props.is_object()) Fail(pointer, "must be an object, not " + KindOf(props));
    // All keys are checked before any property of this object is set, since the loop below goes by
    // the class's properties and would pass over an unknown key in silence.
    for (const auto& [key, value] : props.items())
        if (!info.Find(key))
            Fail(pointer + "/" + Escape(key),
                 "unknown property " + Quoted(key) + " of " + std::string(info.ClassName));
    // In declaration order, whatever the order in the file.
    for (const TPropertyInfo* p : info.AllProperties()) {
        const std::string key(p->Name);
        auto it = props.find(key);
        if (it == props.end()) continue;
        const std::string where = pointer + "/" + Escape(key);
        if (p->Kind == TPropertyKind::Object) {
            TPersistent* nested = p->GetObject(object);
            if (!nested) Fail(where, "has no object to set");
            // The nested object belongs to its owner and is filled in place, not replaced.
            SetProperties(*nested, *p->ObjectClass, *it, where, component);
        } else if (p->Kind == TPropertyKind::Component) {
            References.push_back({&component, p, &*it, where, &object});
        } else if (p->AfterLoaded) {
            Convert(*p, *it, where);  // a bad value is found before anything opens
            Deferred.push_back({&component, p, &*it, where, &object});
        } else {
            Apply(*p, object, Convert(*p, *it, where), where);
        }
    }
}

// Checks the JSON value against the property's kind and gives the variant alternative its setter
// takes. It changes nothing, so SetProperties can also call it just to test a value.
TPropertyValue TReader::Convert(const TPropertyInfo& p, const json& v,
                                const std::string& pointer) const {
    // Fail throws, so control does not come back from this to the lines after a call.
    auto wrong = [&](const std::string& wanted) {
        Fail(pointer, "takes " + wanted + ", not " + KindOf(v) + " " + Shown(v));
    };
    switch (p.Kind) {
        case TPropertyKind::Boolean:
            if (!v.is_boolean()) wrong("true or false");
            return v.get<bool>();
        case TPropertyKind::Integer:
            // 3.0 is refused here because it is parsed as a floating-point number, while a Double
            // property takes both 3 and 3.0.
            if (!v.is_number_integer()) wrong("a whole number");
            // Values above INT64_MAX, such as 9223372036854775808, exist only as unsigned and
            // would turn negative in the get below.
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX)
                Fail(pointer, Shown(v) + " is out of range");
            return v.get<std::int64_t>();
        case TPropertyKind::Double:
            if (!v.is_number()) wrong("a number");
            return v.get<double>();
        case TPropertyKind::String: {
            if (!v.is_string()) wrong("a string");
            std::string s = v.get<std::string>();
            if (p.IsLatin1Text) {
                std::size_t bad = 0;
                // The two UTF-8 bytes of "é" become the single byte E9, while a character such as
                // "€" has no place in Latin-1 and is refused.
                auto latin1 = Utf8ToLatin1(s, &bad);
                if (!latin1)
                    Fail(pointer, "character " + std::to_string(bad) + " of " + Shown(v) +
                                      " is not a Latin-1 character");
                return *latin1;
            }
            if (p.IsFileName) return ResolvedAgainst(s, Folder);
            return s;
        }
        case TPropertyKind::Color: {
            if (!v.is_string()) wrong("a colour as \"#rrggbb\" or a name such as \"clWhite\"");
            auto color = ParseColor(v.get<std::string>());
            if (!color)
                Fail(pointer, Shown(v) + " is not a colour (\"#rrggbb\" or a name such as \"clWhite\")");
            // A colour travels in the variant as an integer; ValueOf casts it back to TColor.
            return std::int64_t{*color};
        }
        case TPropertyKind::Enumeration: {
            if (!v.is_string()) wrong("a name");
            auto value = p.EnumValue(v.get<std::string>());
            if (!value)
                Fail(pointer, Shown(v) + " is not a " +
                                  std::string(p.EnumTypeName.empty() ? p.Name : p.EnumTypeName) +
                                  " value");
            return *value;
        }
        case TPropertyKind::Component:
        case TPropertyKind::Object: break;
    }
    // Reached for components and nested objects, which SetProperties handles without calling
    // Convert.
    Fail(pointer, "cannot be read");
}

// Calls the setter and turns its refusal into an EFileError that names the place in the file. The
// handler for std::runtime_error must stay last, as it would also take any exception type derived
// from it.
void TReader::Apply(const TPropertyInfo& p, TObject& object, const TPropertyValue& value,
                    const std::string& pointer) const {
    try {
        p.Set(object, value);
    } catch (const EPropertyError& e) {
        std::string why = e.what();
        const std::string prefix = p.QualifiedName() + ": ";
        // The pointer already names the property, so the same name at the start of the message is
        // dropped.
        if (why.rfind(prefix, 0) == 0) why = why.substr(prefix.size());
        Fail(pointer, why);
    } catch (const EComponentError& e) {
        Fail(pointer, e.what());
    } catch (const std::runtime_error& e) {
        // What a setter refuses, a data set that cannot open among them.
        Fail(pointer, e.what());
    }
}

std::string FolderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent path; "." stands for the current folder.
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// Always the indented form, with no limit on its size. With an empty folder, file names are
// written as they stand.
std::string ComponentFileText(TComponent& root, std::string_view kind, const std::string& folder) {
    return TWriter(root, folder).Text(kind, true);
}

void WriteComponentFile(const std::string& path, TComponent& root, std::string_view kind) {
    // Made absolute because RelativeTo compares it with absolute file names, and there is no
    // relative path between an absolute name and a relative one.
    const std::string folder = fs::absolute(FolderOf(path)).lexically_normal().string();
    TWriter writer(root, folder);
    std::string text = writer.Text(kind, true);
    // What barcd writes, barcd reads: past the bound, the file is written without spaces.
    if (text.size() > MaxComponentFileBytes) text = writer.Text(kind, false);
    // Tested before the file is opened, so a tree that is too big leaves an existing file as it
    // was. The shift by 20 turns bytes into MiB.
    if (text.size() > MaxComponentFileBytes)
        throw EFileError(Echoed(path) + ": the " + std::string(kind) + " takes " +
                         std::to_string(text.size()) + " bytes even without spaces, more than " +
                         "a file may hold (" + std::to_string(MaxComponentFileBytes >> 20) +
                         " MiB)");
    try {
        WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const EDeviceError& e) {
        throw EFileError(e.what());  // a form or report file's failure is the file's
    }
}

// Here name serves only for messages, and folder is what relative file names are resolved against.
std::unique_ptr<TComponent> ReadComponentText(std::string_view text, const std::string& name,
                                              const std::string& folder, std::string_view kind,
                                              const TClassInfo& rootClass) {
    if (text.size() > MaxComponentFileBytes)
        throw EFileError(Echoed(name) + ": the file is larger than " +
                         std::to_string(MaxComponentFileBytes >> 20) + " MiB");
    // Kept in a local variable until Read returns, because the reader's pending properties point
    // into it.
    const json doc = ParseJson(text, name);
    TReader reader(name, folder);
    return reader.Read(doc, kind, rootClass);
}

std::unique_ptr<TComponent> ReadComponentFile(const std::string& path, std::string_view kind,
                                              const TClassInfo& rootClass) {
    std::error_code ec;
    // The form with an error code reports a missing file through ec, so the failure can be given
    // as an EFileError.
    const auto size = fs::file_size(path, ec);
    if (ec) throw EFileError(Echoed(path) + ": cannot read: " + ec.message());
    // Looked at before the file is read, so that a huge one is not loaded into memory first.
    // ReadComponentText tests the length again for callers that pass text directly.
    if (size > MaxComponentFileBytes)
        throw EFileError(Echoed(path) + ": the file is larger than " +
                         std::to_string(MaxComponentFileBytes >> 20) + " MiB");
    // Binary, so that line ends are not translated and error positions match the bytes of the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EFileError(Echoed(path) + ": cannot read: " + std::strerror(errno));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // An absolute folder makes the resolved file names absolute too, so they do not depend on the
    // current folder later on.
    const std::string folder = fs::absolute(FolderOf(path)).lexically_normal().string();
    return ReadComponentText(text, path, folder, kind, rootClass);
}

}  // namespace barcd
