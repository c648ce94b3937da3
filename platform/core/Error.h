#pragma once
// The one root of every error the host layer, the components and barcd raise. The kind says
// which layer it comes from, so a host can tell a bad value (usage) from a failed run; the
// message is always one line, control characters shown escaped.
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/MessageText.h"
#include "platform/core/Api.h"

namespace barcd {

enum class TErrorKind {
    Device,     // a canvas device, an image or an output file
    Data,       // data sets, fields, databases, CSV files
    File,       // form and report files
    Property,   // a value a published property cannot take
    Report,     // the band report engine
    Package,    // loading a package, its resources
    Component,  // components, the class registry, the palette
    Window,     // the desktop window
    Usage,      // a command line that cannot be carried out
    Failed,     // a run that failed as a whole
};

BARCD_API std::string_view ErrorKindName(TErrorKind kind) noexcept;

class BARCD_API EError : public std::runtime_error {
public:
    EError(TErrorKind kind, std::string_view message)
        : std::runtime_error(OneLine(message)), Kind_(kind) {}
    TErrorKind Kind() const noexcept { return Kind_; }

private:
    TErrorKind Kind_;
};

inline std::string_view ErrorKindName(TErrorKind kind) noexcept {
    switch (kind) {
        case TErrorKind::Device: return "device";
        case TErrorKind::Data: return "data";
        case TErrorKind::File: return "file";
        case TErrorKind::Property: return "property";
        case TErrorKind::Report: return "report";
        case TErrorKind::Package: return "package";
        case TErrorKind::Component: return "component";
        case TErrorKind::Window: return "window";
        case TErrorKind::Usage: return "usage";
        case TErrorKind::Failed: return "failed";
    }
    return "error";
}

}  // namespace barcd
