#pragma once
// The value type of the splitter's dispatch calls, events and property bag. Header-only and free of
// Qt so that the program and the library share it. Both sides are built by the same compiler and
// standard library, so the std::string inside may cross the library boundary.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vexdal {

// A window of the host or of the control, passed as an opaque pointer: it is a QWidget* on both
// sides, but this header does not need to know that.
struct WidgetHandle {
    void* widget = nullptr;
    friend bool operator==(const WidgetHandle&, const WidgetHandle&) = default;
};

// Empty (std::monostate) stands for "nothing": a missing value or an empty object reference.
using Variant =
    std::variant<std::monostate, bool, std::int16_t, std::int32_t, float, std::string, WidgetHandle>;

// true when a and b differ at most in the case of ASCII letters (member names, ProgIDs, "True").
inline bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

namespace variant_detail {
// A number written as text ("12", "-3.5"); nullopt when the text is not one whole number.
inline std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

inline std::optional<double> toDouble(const Variant& v) {
    if (auto b = std::get_if<bool>(&v)) return *b ? -1.0 : 0.0; // a true Boolean is -1 as a number
    if (auto i = std::get_if<std::int16_t>(&v)) return *i;
    if (auto i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto f = std::get_if<float>(&v)) return *f;
    if (auto s = std::get_if<std::string>(&v)) return parseNumber(*s);
    return std::nullopt;
}

template <class Int> std::optional<Int> toWhole(const Variant& v) {
    auto d = toDouble(v);
    if (!d || !std::isfinite(*d)) return std::nullopt;
    const double r = std::nearbyint(*d); // halves to even
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}
} // namespace variant_detail

// Conversions used by puts and loads. nullopt: the value has no such meaning (or is out of range).
inline std::optional<bool> variantToBool(const Variant& v) {
    if (auto b = std::get_if<bool>(&v)) return *b;
    if (auto s = std::get_if<std::string>(&v)) {
        if (equalsNoCase(*s, "true")) return true;
        if (equalsNoCase(*s, "false")) return false;
    }
    auto d = variant_detail::toDouble(v);
    if (!d || std::isnan(*d)) return std::nullopt;
    return *d != 0.0;
}

inline std::optional<std::int32_t> variantToInt32(const Variant& v) {
    return variant_detail::toWhole<std::int32_t>(v);
}

inline std::optional<std::int16_t> variantToInt16(const Variant& v) {
    return variant_detail::toWhole<std::int16_t>(v);
}

inline std::optional<float> variantToFloat(const Variant& v) {
    auto d = variant_detail::toDouble(v);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

// An OLE colour: a 32-bit pattern that a host may hand over as a signed or an unsigned number.
inline std::optional<std::uint32_t> variantToColor(const Variant& v) {
    if (auto i = variantToInt32(v)) return static_cast<std::uint32_t>(*i);
    auto d = variant_detail::toDouble(v);
    if (d && *d >= 0 && *d <= 4294967295.0) return static_cast<std::uint32_t>(std::nearbyint(*d));
    return std::nullopt;
}

inline std::optional<std::string> variantToString(const Variant& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto b = std::get_if<bool>(&v)) return std::string(*b ? "True" : "False");
    if (auto i = std::get_if<std::int16_t>(&v)) return std::to_string(*i);
    if (auto i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (std::holds_alternative<std::monostate>(v)) return std::string();
    return std::nullopt;
}

} // namespace vexdal
