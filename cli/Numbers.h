#pragma once
// Numbers from the command line, read strictly: the whole text must be one decimal number
// in range, so "nan", "inf", "1e400", "0x10", "12abc" and "" are refused.
#include <optional>
#include <string>
#include <string_view>

namespace barcd::cli {

std::optional<long long> ParseInteger(std::string_view text);
// A finite decimal number (digits, a point, an exponent).
std::optional<double> ParseDecimal(std::string_view text);

// The same, as a usage error naming the option when the text is not a number in range.
long long IntegerOption(const std::string& option, const std::string& text, long long min,
                        long long max);
double DecimalOption(const std::string& option, const std::string& text, double min,
                     double max);

}  // namespace barcd::cli
