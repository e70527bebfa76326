// Web pages for the rich-text view: any bytes give well-formed HTML (plain names, attribute values
// in quotes, every end tag closing the element opened last, none left open) that nests no deeper
// than the limits and costs no more, with pictures no larger than the largest size, and every "<"
// outside a tag's quotes starts a tag.
#include "FuzzSupport.h"

#include "foundation/text/HtmlSimplifier.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small limits, so that short inputs reach them.
    const HtmlLimits limits{.maxDepth = 12, .maxTableDepth = 3, .maxCost = 400};
    const SimplifiedHtml out =
        simplifyHtml(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    FUZZ_CHECK(out.cost <= limits.maxCost);
    const std::string& html = out.html;
    std::vector<std::string> open;
    std::size_t tables = 0;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const bool end = at + 1 < html.size() && html[at + 1] == '/';
        const std::size_t from = at + (end ? 2 : 1);
        const std::size_t stop = html.find_first_of(" >", from);
        FUZZ_CHECK(stop != std::string::npos && stop > from);
        const std::string name = html.substr(from, stop - from);
        for (char c : name)
            FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' ||
                       c == '.');
        // The attributes: names, and values in quotes (which may hold "<" and ">").
        at = stop;
        while (html[at] != '>') {
            FUZZ_CHECK(html[at] == ' ');
            const std::size_t key = ++at;
            while (at < html.size() && html[at] != '=' && html[at] != ' ' && html[at] != '>')
                ++at;
            FUZZ_CHECK(at < html.size() && at > key);
            if (html[at] == '=') {
                const char quote = html[at + 1];
                FUZZ_CHECK(quote == '"' || quote == '\'');
                const std::size_t value = at + 2;
                at = html.find(quote, value);
                FUZZ_CHECK(at != std::string::npos);
                const std::string_view keyName(html.data() + key, value - 2 - key);
                if (name == "img" && (keyName == "width" || keyName == "height")) { // pixels up to 2048
                    const std::string number = html.substr(value, at - value);
                    FUZZ_CHECK(!number.empty() && number.size() <= 4 &&
                               number.find_first_not_of("0123456789") == std::string::npos &&
                               std::stoul(number) <= 2048);
                }
                ++at;
            }
        }
        if (end) {
            FUZZ_CHECK(!open.empty() && open.back() == name);
            if (name == "table") --tables;
            open.pop_back();
        } else if (name != "br" && name != "hr" && name != "img") {
            open.push_back(name);
            if (name == "table") ++tables;
            FUZZ_CHECK(open.size() <= limits.maxDepth);
            FUZZ_CHECK(tables <= limits.maxTableDepth);
        }
    }
    FUZZ_CHECK(open.empty());
    // A tag for each few bytes at most, a table and a row around a cell that had none.
    FUZZ_CHECK(html.size() <= 40 * size + 64);
    return 0;
}
