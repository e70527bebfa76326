#include "foundation/text/TextValue.h"

#include <charconv>

TextValue::TextValue(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d); // shortest form that reads back exactly
    m_text.assign(buf, res.ptr);
}
