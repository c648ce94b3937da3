#pragma once
// The lengths of a report: millimetres or inches, as the report's Units says. Reports keep
// lengths in millimetres and show them in their units, so changing the units keeps sizes.
#include <stdexcept>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Api.h"

namespace barcd {

enum class TQRUnit { MM, Inches };

inline constexpr long double MillimetresPerInch = 25.4L;

constexpr long double UnitsToMM(long double value, TQRUnit units) {
    return units == TQRUnit::Inches ? value * MillimetresPerInch : value;
}
constexpr long double MMToUnits(long double mm, TQRUnit units) {
    return units == TQRUnit::Inches ? mm / MillimetresPerInch : mm;
}
constexpr long double UnitsToInches(long double value, TQRUnit units) {
    return units == TQRUnit::Inches ? value : value / MillimetresPerInch;
}

// A report that cannot be laid out or printed: one line saying which report and why.
class BARCD_API EReportError : public EError {
public:
    explicit EReportError(const std::string& message) : EError(TErrorKind::Report, message) {}
};

}  // namespace barcd
