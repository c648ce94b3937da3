#pragma once
// Form and report files: a component, what it owns and their published properties, as JSON.
//
//   {
//     "barcd": "form",
//     "version": 1,
//     "object": {"class": "TForm", "name": "LabelForm", "properties": {...}, "children": [
//       {"class": ..., "name": ..., "properties": {...}},
//       ...
//     ]}
//   }
//
// Every component of a file is owned by its root; "children" nest each under the component
// it sits on (a control under its parent, everything else under the root). Properties are
// written in declaration order, those at their declared default left out; enumerations by
// name, colours as "#rrggbb" (a colour name such as "clWhite" is read too), references by
// component name, nested objects (a page, a size) as objects, file names relative to the
// file's folder.
//
// Reading creates each component by its registered class name with its defaults, places it
// on its parent, sets the stored properties through their setters in declaration order,
// resolves references by name once the whole file is read, then sets what waits for the
// whole file (a data set's Active) and last calls Loaded on every component in file order.
// Until then every component is loading (csLoading): its setters store and draw nothing, so
// no control sizes itself before the file is read. A bad file gives one EFileError naming
// the file and the JSON pointer of the place, and leaves nothing.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/controls/Component.h"
#include "platform/core/Error.h"
#include "platform/core/MessageText.h"
#include "platform/core/Api.h"

namespace barcd {

// One line (control characters from keys, names and paths are shown escaped).
class BARCD_API EFileError : public EError {
public:
    explicit EFileError(const std::string& message) : EError(TErrorKind::File, message) {}
};

inline constexpr std::string_view FormFileKind = "form";
inline constexpr std::string_view ReportFileKind = "report";
inline constexpr int ComponentFileVersion = 1;
// Larger files, or deeper nesting, are refused before they are built.
inline constexpr std::size_t MaxComponentFileBytes = 16u << 20;
inline constexpr int MaxComponentFileDepth = 64;

// The file's text: kind is "form" or "report"; file names are written relative to folder.
// Each component is one line, its children on the lines below, two spaces further in.
BARCD_API std::string ComponentFileText(TComponent& root, std::string_view kind, const std::string& folder);
// Written under a temporary name and renamed; EFileError with the reason when it cannot be.
// A text past MaxComponentFileBytes is written without spaces, and one that is past it even
// so is refused: every file written here reads again.
BARCD_API void WriteComponentFile(const std::string& path, TComponent& root, std::string_view kind);

// The root component of the file and everything it owns. The root's class must be, or
// derive from, rootClass.
BARCD_API std::unique_ptr<TComponent> ReadComponentFile(const std::string& path, std::string_view kind,
                                              const TClassInfo& rootClass);
// The same from text, relative file names resolved against folder; name is for messages.
BARCD_API std::unique_ptr<TComponent> ReadComponentText(std::string_view text, const std::string& name,
                                              const std::string& folder, std::string_view kind,
                                              const TClassInfo& rootClass);

}  // namespace barcd
