/*
 * Reads command line numbers in two layers. The Parse functions return nothing for text that is
 * not wholly a number, and the Option functions turn that, or a value outside the inclusive
 * limits, into an EUsage naming the option.
 */
#include "cli/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/Usage.h"
#include "platform/core/MessageText.h"

namespace barcd::cli {

namespace {

// Needed because from_chars by itself would take "inf" and "nan". "-.5e3" passes; "1e" fails for
// want of an exponent digit; "1.2.3" stops at the second point with i at 3 of 5 and fails.
bool DecimalSyntax(std::string_view t) {
    // Digits with at most one point, then an optional exponent: no hex, no words.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9') digits = true;
        else if (t[i] == '.' && !point) point = true;
        else break;
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        bool exponent = false;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) exponent = true;
        if (!exponent) return false;
    }
    return i == t.size();
}

std::string Shown(const std::string& text) { return text.empty() ? "an empty value" : Quoted(text); }

// %g drops trailing zeros, so a limit of 0.5 reads "0.5" where std::to_string would give
// "0.500000".
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

std::optional<long long> ParseInteger(std::string_view t) {
    // from_chars takes a minus but no plus, so a leading plus is dropped first: "+5" gives 5.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.front() == '+') return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
    // "12abc" leaves end at the "a", and a number too large for long long sets ec; both are
    // refused.
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(std::string_view t) {
    if (!DecimalSyntax(t)) return std::nullopt;
    // The syntax check has found a digit, so the text is not empty and front() is valid.
    if (t.front() == '+') t.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc{} || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

long long IntegerOption(const std::string& option, const std::string& text, long long min,
                        long long max) {
    auto value = ParseInteger(text);
    if (!value)
        throw EUsage(option + ": " + Shown(text) + " is not a whole number");
    if (*value < min || *value > max)
        throw EUsage(option + ": " + text + " is out of range (" + std::to_string(min) + " to " +
                     std::to_string(max) + ")");
    return *value;
}

double DecimalOption(const std::string& option, const std::string& text, double min,
                     double max) {
    auto value = ParseDecimal(text);
    if (!value) throw EUsage(option + ": " + Shown(text) + " is not a number");
    if (*value < min || *value > max)
        throw EUsage(option + ": " + text + " is out of range (" + Number(min) + " to " +
                     Number(max) + ")");
    return *value;
}

}  // namespace barcd::cli
