#include "foundation/Translation.h"

#include <vector>

namespace {
std::string fillPlaceholders(std::string_view text, std::initializer_list<TextValue> values) {
    std::vector<const TextValue*> v;
    for (const auto& x : values)
        v.push_back(&x);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '!') {
                out += '\n';
                ++i;
                continue;
            }
            size_t j = i + 1;
            size_t n = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i <= 9)
                n = n * 10 + (text[j++] - '0');
            if (j > i + 1 && n >= 1 && n <= v.size()) {
                out += v[n - 1]->text();
                i = j - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
} // namespace

std::string TL(int number, std::string_view german, std::initializer_list<TextValue> values) {
    (void)number;
    return fillPlaceholders(german, values);
}
