#include "foundation/text/HtmlSimplifier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

// What the rich-text engine makes of an element, as far as the structure goes.
enum class Kind : std::uint8_t {
    Other, // inline, or unknown to the engine: nests as written
    Block, // a block: a new paragraph stops at it (see Simplifier::place)
    Table,
    Row,
    Cell,
    Section, // thead, tbody, tfoot: directly in a table
    List,    // ul, ol: its items are counted
    Item,    // li
    DefinitionList,
    Term,       // dt
    Definition, // dd
    Paragraph,
};

// Elements that hold nothing: written alone (the engine's own), or left out (the rest, which the
// engine does not know and would let nest). A left-out element's content stays where it stands.
enum class Empty : std::uint8_t { No, Written, LeftOut };
// Elements whose content is text up to their end tag: left out, kept as a style sheet, or shown as
// text.
enum class Raw : std::uint8_t { No, LeftOut, StyleSheet, Text };

struct Element {
    std::string_view name;
    Kind kind = Kind::Other;
    Empty empty = Empty::No;
    Raw raw = Raw::No;
};

constexpr Element kElements[] = {
    {"area", Kind::Other, Empty::LeftOut},
    {"base", Kind::Other, Empty::LeftOut},
    {"basefont", Kind::Other, Empty::LeftOut},
    {"blockquote", Kind::Block},
    {"body", Kind::Block},
    {"br", Kind::Other, Empty::Written},
    {"caption", Kind::Other, Empty::LeftOut}, // the engine puts a caption's tables into one another
    {"center", Kind::Block},
    {"col", Kind::Other, Empty::LeftOut},
    {"dd", Kind::Definition},
    {"div", Kind::Block},
    {"dl", Kind::DefinitionList},
    {"dt", Kind::Term},
    {"embed", Kind::Other, Empty::LeftOut},
    {"frame", Kind::Other, Empty::LeftOut},
    {"h1", Kind::Block},
    {"h2", Kind::Block},
    {"h3", Kind::Block},
    {"h4", Kind::Block},
    {"h5", Kind::Block},
    {"h6", Kind::Block},
    {"head", Kind::Other, Empty::LeftOut}, // the engine loses count of tables inside its hidden head
    {"hr", Kind::Block, Empty::Written},
    {"iframe", Kind::Other, Empty::No, Raw::LeftOut},
    {"img", Kind::Other, Empty::Written},
    {"input", Kind::Other, Empty::LeftOut},
    {"keygen", Kind::Other, Empty::LeftOut},
    {"li", Kind::Item},
    {"link", Kind::Other, Empty::LeftOut},
    {"meta", Kind::Other, Empty::LeftOut},
    {"nobr", Kind::Other, Empty::LeftOut}, // a line that never breaks takes time by its length squared
    {"noembed", Kind::Other, Empty::No, Raw::LeftOut},
    {"noframes", Kind::Other, Empty::No, Raw::LeftOut},
    {"ol", Kind::List},
    {"p", Kind::Paragraph},
    {"param", Kind::Other, Empty::LeftOut},
    {"plaintext", Kind::Other, Empty::No, Raw::Text},
    {"pre", Kind::Block},
    {"qt", Kind::Block},
    {"script", Kind::Other, Empty::No, Raw::LeftOut},
    {"source", Kind::Other, Empty::LeftOut},
    {"style", Kind::Other, Empty::No, Raw::StyleSheet},
    {"table", Kind::Table},
    {"tbody", Kind::Section},
    {"td", Kind::Cell},
    {"textarea", Kind::Other, Empty::No, Raw::Text},
    {"tfoot", Kind::Section},
    {"th", Kind::Cell},
    {"thead", Kind::Section},
    {"title", Kind::Other, Empty::No, Raw::LeftOut},
    {"tr", Kind::Row},
    {"track", Kind::Other, Empty::LeftOut},
    {"ul", Kind::List},
    {"wbr", Kind::Other, Empty::LeftOut},
    {"xmp", Kind::Other, Empty::No, Raw::Text},
};

Element elementNamed(std::string_view name) {
    for (const Element& e : kElements)
        if (e.name == name) return e;
    return {name};
}

// Whether the engine keeps an element of this kind where it is put into one of that kind. Into a
// table, a section or a row it moves everything but sections, rows and cells into the last cell
// before, and there every next table into the one before: tables without end from tables side by
// side. So nothing else is written there.
bool fitsInto(Kind parent, Kind child) {
    switch (parent) {
    case Kind::Table:
        return child == Kind::Section || child == Kind::Row;
    case Kind::Section:
        return child == Kind::Row;
    case Kind::Row:
        return child == Kind::Cell;
    default:
        return child != Kind::Section && child != Kind::Row && child != Kind::Cell;
    }
}

// Whether a new paragraph stops at an element of this kind: the engine's blocks (a table and its
// rows are none).
bool stopsParagraph(Kind kind) {
    switch (kind) {
    case Kind::Block:
    case Kind::Cell:
    case Kind::List:
    case Kind::Item:
    case Kind::DefinitionList:
    case Kind::Term:
    case Kind::Definition:
    case Kind::Paragraph:
        return true;
    default:
        return false;
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A name as written: ASCII letters, digits and - _ : . only (any other name is none).
bool plainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

// The cost is counted in 1/64 units: an element outside tables costs a unit, a byte of text or of
// an attribute 6/64 (a unit for 10.7 bytes); every 50 style rules add a unit to every element.
// Inside tables both cost more (tableFactor). The weights are measured (bench/offline-html-bench.sh):
// at the budget each kind of page (paragraphs, one long paragraph, lists, tables, nests, style
// rules) takes about the same time to be shown.
constexpr std::uint64_t kUnit = 64;
constexpr std::uint64_t kTextByte = 6;
constexpr std::uint64_t kRulesPerUnit = 50;
constexpr std::size_t kLongestWord = 100;
constexpr std::size_t kMostOpen = 100'000; // elements open at once, written or left out
constexpr std::size_t kLongestEntity = 10; // "&" and up to 9 more up to its ";", as the engine reads it

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// Numbers in attributes and style sheets have at most this many digits before the point: the
// engine's table layout does not end with lengths of eight digits.
constexpr std::size_t kMostDigits = 4;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number as the engine reads one in attributes and style sheets: digits with a fraction and an
// exponent ("12", ".5", "1.5e9"). A run of digits that ends a name or a colour ("h12345",
// "#123456") or follows a point is none.
struct Number {
    std::size_t begin = 0, end = 0; // where it stands; begin == end: none there
    double value = 0;
    int digits = 0; // before the point
};

Number numberAt(std::string_view text, std::size_t i) {
    const char before = i > 0 ? text[i - 1] : ' ';
    const bool starts = isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1]));
    if (!starts || isLetter(before) || isDigit(before) || before == '#' || before == '_' || before == '.' ||
        before == '\\')
        return {i, i};
    Number n{i, i};
    double fraction = 1;
    bool point = false, leading = true;
    for (; n.end < text.size() && (isDigit(text[n.end]) || (text[n.end] == '.' && !point)); ++n.end) {
        if (text[n.end] == '.') {
            point = true;
            continue;
        }
        const int digit = text[n.end] - '0';
        if (point) {
            fraction /= 10;
            n.value += digit * fraction;
        } else {
            n.value = n.value * 10 + digit;
            leading = leading && digit == 0;
            n.digits += leading ? 0 : 1;
        }
    }
    // An exponent: "e", a sign and digits.
    std::size_t at = n.end;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negative = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
        if (at < text.size() && isDigit(text[at])) {
            int exponent = 0;
            for (; at < text.size() && isDigit(text[at]); ++at)
                exponent = std::min(exponent * 10 + (text[at] - '0'), 1000);
            if (negative) exponent = -exponent;
            if (n.value != 0) {
                n.value = std::min(n.value * std::pow(10.0, exponent), 1e30);
                n.digits += exponent;
            }
            n.end = at;
        }
    }
    return n;
}

// The text with every number of more digits than kMostDigits before the point written as the
// largest of that many.
std::string clampedNumbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = std::min(text.find_first_of("0123456789.", i), text.size());
        out.append(text.substr(i, next - i));
        if ((i = next) == text.size()) break;
        const Number n = numberAt(text, i);
        if (n.begin == n.end) {
            out += text[i++];
            continue;
        }
        if (n.digits > static_cast<int>(kMostDigits))
            out.append(kMostDigits, '9');
        else
            out.append(text.substr(n.begin, n.end - n.begin));
        i = n.end;
    }
    return out;
}

class Simplifier {
public:
    Simplifier(std::string_view page, const HtmlLimits& limits)
        : m_page(page), m_limits(limits), m_budget(limits.maxCost * kUnit) {
        m_out.reserve(std::min<std::size_t>(page.size(), 1 << 20));
    }

    SimplifiedHtml run() {
        std::size_t pos = 0;
        while (pos < m_page.size() && !m_done) {
            const std::size_t lt = m_page.find('<', pos);
            text(m_page.substr(pos, lt == std::string_view::npos ? std::string_view::npos : lt - pos));
            if (lt == std::string_view::npos) break;
            pos = markup(lt);
        }
        popTo(0);
        return {std::move(m_out), m_flattened, m_cut, m_spent / kUnit};
    }

private:
    struct Open {
        std::string name;
        Kind kind;
        bool written;
        std::size_t blockBelow; // the nearest entry at or below that stops a paragraph; npos: none
        std::size_t items = 0;  // a list's items so far
    };
    static constexpr std::size_t npos = std::string_view::npos;

    // ---- reading ---------------------------------------------------------------------------

    // At a "<": reads what it starts and returns where reading goes on.
    std::size_t markup(std::size_t lt) {
        const std::string_view rest = m_page.substr(lt);
        if (rest.starts_with("<!--")) {
            const std::size_t end = m_page.find("-->", lt + 4);
            return end == npos ? m_page.size() : end + 3;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            const std::size_t end = m_page.find('>', lt + 2);
            return end == npos ? m_page.size() : end + 1;
        }
        if (rest.size() > 2 && rest[1] == '/' && isLetter(rest[2])) return endTag(lt + 2);
        if (rest.size() > 1 && isLetter(rest[1])) return startTag(lt + 1);
        text("&lt;");
        return lt + 1;
    }

    std::string readName(std::size_t& pos) const {
        std::string name;
        while (pos < m_page.size() && !isSpace(m_page[pos]) && m_page[pos] != '/' && m_page[pos] != '>')
            name += lower(m_page[pos++]);
        return name;
    }

    std::size_t endTag(std::size_t pos) {
        const std::string name = readName(pos);
        const std::size_t end = m_page.find('>', pos);
        if (end == npos) return m_page.size(); // a tag cut off by the end of the page is none
        close(name);
        return end + 1;
    }

    std::size_t startTag(std::size_t pos) {
        const std::string name = readName(pos);
        std::string attributes;
        bool selfClosing = false;
        for (;;) {
            while (pos < m_page.size() && (isSpace(m_page[pos]) || m_page[pos] == '/')) {
                selfClosing = m_page[pos] == '/';
                ++pos;
            }
            if (pos >= m_page.size()) return m_page.size();
            if (m_page[pos] == '>') break;
            selfClosing = false;
            std::string key;
            while (pos < m_page.size() && !isSpace(m_page[pos]) && m_page[pos] != '/' && m_page[pos] != '>' &&
                   (m_page[pos] != '=' || key.empty()))
                key += lower(m_page[pos++]);
            std::size_t at = pos;
            while (at < m_page.size() && isSpace(m_page[at]))
                ++at;
            std::string_view value;
            bool hasValue = false;
            if (at < m_page.size() && m_page[at] == '=') {
                ++at;
                while (at < m_page.size() && isSpace(m_page[at]))
                    ++at;
                if (at >= m_page.size()) return m_page.size();
                hasValue = true;
                const char quote = m_page[at];
                if (quote == '"' || quote == '\'') {
                    const std::size_t close = m_page.find(quote, at + 1);
                    if (close == npos) return m_page.size();
                    value = m_page.substr(at + 1, close - at - 1);
                    at = close + 1;
                } else {
                    const std::size_t begin = at;
                    while (at < m_page.size() && !isSpace(m_page[at]) && m_page[at] != '>')
                        ++at;
                    value = m_page.substr(begin, at - begin);
                }
                pos = at;
            }
            addAttribute(attributes, key, hasValue, value);
        }
        ++pos; // the ">"
        const Element element = elementNamed(name);
        if (element.raw != Raw::No) return rawContent(element, attributes, pos);
        if (plainName(name)) open(element, attributes, selfClosing || element.empty != Empty::No);
        return pos;
    }

    static void addAttribute(std::string& out, std::string_view key, bool hasValue, std::string_view value) {
        if (!plainName(key)) return;
        out += ' ';
        out += key;
        if (!hasValue) return;
        // Written in the quote the value does not hold; one that holds both loses the double ones.
        const bool doubles = value.find('"') != npos;
        const char quote = doubles && value.find('\'') == npos ? '\'' : '"';
        out += '=';
        out += quote;
        for (char c : clampedNumbers(value))
            if (c != quote) out += c;
        out += quote;
    }

    // The content of a script, style sheet, text area, ... up to its end tag.
    std::size_t rawContent(const Element& element, const std::string& attributes, std::size_t pos) {
        std::size_t end = m_page.size(), after = m_page.size();
        if (element.name != "plaintext") {
            for (std::size_t at = m_page.find("</", pos); at != npos; at = m_page.find("</", at + 2)) {
                std::size_t p = at + 2;
                if (readName(p) == element.name) {
                    end = at;
                    const std::size_t gt = m_page.find('>', p);
                    after = gt == npos ? m_page.size() : gt + 1;
                    break;
                }
            }
        }
        const std::string_view content = m_page.substr(pos, end - pos);
        if (element.raw == Raw::Text) {
            escapedText(content);
        } else if (element.raw == Raw::StyleSheet && writable(element.kind) && withinDepth(element.kind)) {
            // Every rule is tried on every element: on those written before it and after it.
            const auto rules = static_cast<std::uint64_t>(std::count(content.begin(), content.end(), '{'));
            if (spend(weight(element.kind, attributes) + rules * m_elements * kUnit / kRulesPerUnit)) {
                m_rules += rules;
                writeTag(element.name, attributes, false);
                escapedText(clampedNumbers(content));
                m_out += "</style>";
            }
        }
        return after;
    }

    // ---- writing ---------------------------------------------------------------------------

    // Takes cost units (in 1/64); false, and the page cut there, when they are not left.
    bool spend(std::uint64_t units) {
        if (m_done) return false;
        if (units > m_budget - m_spent) {
            m_cut = true;
            m_done = true;
            return false;
        }
        m_spent += units;
        return true;
    }

    // Writes text: its cost is that of its bytes in the tables open around it. A run of more than
    // kLongestWord bytes without a space gets a break opportunity (a zero-width space): the
    // engine's time for a word grows with its length squared.
    void text(std::string_view t) {
        if (t.empty() || m_done) return;
        const std::uint64_t perByte = kTextByte * tableFactor(m_tables);
        std::size_t keep = t.size();
        if (const std::uint64_t affordable = (m_budget - m_spent) / perByte; keep > affordable) {
            keep = static_cast<std::size_t>(affordable);
            while (keep > 0 && continuation(t[keep])) // not a character cut in two
                --keep;
            m_cut = true;
            m_done = true;
        }
        m_spent += keep * perByte;
        for (char c : t.substr(0, keep)) {
            if (m_wordLength >= kLongestWord && !continuation(c) && m_entityLeft == 0) {
                m_out += "\xE2\x80\x8B"; // U+200B
                m_wordLength = 0;
            }
            m_out += c;
            if (isSpace(c)) {
                m_wordLength = 0;
                m_entityLeft = 0;
                continue;
            }
            ++m_wordLength;
            if (c == '&')
                m_entityLeft = kLongestEntity;
            else if (m_entityLeft > 0)
                m_entityLeft = c == ';' ? 0 : m_entityLeft - 1;
        }
    }

    void escapedText(std::string_view t) {
        for (std::size_t pos = 0; pos < t.size() && !m_done;) {
            const std::size_t lt = t.find('<', pos);
            text(t.substr(pos, lt == npos ? npos : lt - pos));
            if (lt == npos) break;
            text("&lt;");
            pos = lt + 1;
        }
    }

    // Whether an element of this kind is written where the page stands now: into a written element
    // (or the page itself) that keeps it there.
    bool writable(Kind kind) const {
        if (m_open.empty()) return fitsInto(Kind::Block, kind);
        return m_open.back().written && fitsInto(m_open.back().kind, kind);
    }

    // Whether one more element of this kind stays within the limits of depth.
    bool withinDepth(Kind kind) const {
        return m_written < m_limits.maxDepth && (kind != Kind::Table || m_tables < m_limits.maxTableDepth);
    }

    std::size_t nearest(std::string_view name) const {
        const auto it = m_positions.find(std::string(name));
        return it == m_positions.end() || it->second.empty() ? npos : it->second.back();
    }
    // The nearest of some names; npos when none is open.
    std::size_t nearest(std::initializer_list<std::string_view> names) const {
        std::size_t found = npos;
        for (std::string_view n : names)
            if (const std::size_t at = nearest(n); at != npos && (found == npos || at > found)) found = at;
        return found;
    }

    // Closes the entries from the top down to index `keep` (which stays).
    void popTo(std::size_t keep) {
        while (m_open.size() > keep) {
            Open& top = m_open.back();
            if (top.written) {
                m_out += "</";
                m_out += top.name;
                m_out += '>';
                --m_written;
                if (top.kind == Kind::Table) --m_tables;
            }
            const auto at = m_positions.find(top.name);
            at->second.pop_back();
            if (at->second.empty()) m_positions.erase(at); // names come and go without end
            m_open.pop_back();
        }
    }

    // Closes every entry above index `at`; at npos every entry.
    void popAbove(std::size_t at) { popTo(at == npos ? 0 : at + 1); }

    void close(const std::string& name) {
        if (const std::size_t at = nearest(name); at != npos) popTo(at);
    }

    // Where the engine puts a new element of this kind: the entries above that place are closed
    // first. An element that needs a table or a row around it gets one.
    void place(Kind kind) {
        switch (kind) {
        case Kind::Cell:
            if (nearest("tr") == npos) {
                if (nearest("table") == npos) push(elementNamed("table"), "");
                push(elementNamed("tr"), "");
            }
            popAbove(nearest("tr"));
            break;
        case Kind::Row:
            if (nearest("table") == npos) push(elementNamed("table"), "");
            popAbove(nearest({"table", "thead", "tbody", "tfoot"}));
            break;
        case Kind::Section:
            popAbove(nearest("table")); // none open: to the page's top level
            break;
        case Kind::Term:
            popAbove(nearest("dl"));
            break;
        case Kind::Definition:
            popAbove(nearest({"dl", "dt"}));
            break;
        case Kind::Paragraph:
            // A paragraph ends the paragraph it would be in when only inline elements and tables
            // lie between.
            if (!m_open.empty()) {
                const std::size_t block = m_open.back().blockBelow;
                if (block != npos && m_open[block].kind == Kind::Paragraph) popTo(block);
            }
            break;
        case Kind::Item:
            if (!m_open.empty() && m_open.back().kind == Kind::Item) popTo(m_open.size() - 1);
            break;
        default:
            break;
        }
    }

    void open(const Element& element, const std::string& attributes, bool empty) {
        if (m_done || element.empty == Empty::LeftOut) return;
        place(element.kind);
        if (m_done) return;
        if (empty) { // written alone, it still nests one level, a table one table deeper
            if (!writable(element.kind)) return;
            if (!withinDepth(element.kind))
                m_flattened = true;
            else if (spend(weight(element.kind, attributes)))
                writeTag(element.name, attributes, true);
            return;
        }
        push(element, attributes);
    }

    // The cost of an element written now, with the tables open around it: a unit outside tables,
    // 8 in one, 16 in two, ...; a cell as many times as the columns it spans. A list item adds
    // 1/64 for each item before it in its list, the style rules theirs, the attributes their text.
    std::uint64_t weight(Kind kind, const std::string& attributes) {
        const std::uint64_t factor = tableFactor(m_tables + (kind == Kind::Table ? 1 : 0));
        std::uint64_t units = kUnit * factor;
        if (kind == Kind::Cell) units *= columnsSpanned(attributes);
        if (kind == Kind::Item)
            if (const std::size_t list = nearest({"ul", "ol"}); list != npos) units += m_open[list].items;
        ++m_elements;
        return units + m_rules * kUnit / kRulesPerUnit + attributes.size() * kTextByte * factor;
    }

    // What laying out a piece costs inside that many tables, against outside: 1, 8, 16, 32, ...
    static std::uint64_t tableFactor(std::size_t tables) {
        return tables == 0 ? 1 : std::uint64_t(4) << std::min<std::size_t>(tables, 40);
    }

    // A cell's colspan as written (its number clamped already); 1 without one.
    static std::uint64_t columnsSpanned(const std::string& attributes) {
        const std::size_t at = attributes.find(" colspan=");
        if (at == npos) return 1;
        std::uint64_t n = 0;
        for (std::size_t i = at + 10; i < attributes.size() && isDigit(attributes[i]); ++i)
            n = n * 10 + static_cast<std::uint64_t>(attributes[i] - '0');
        return std::max<std::uint64_t>(n, 1);
    }

    void push(const Element& element, const std::string& attributes) {
        if (m_open.size() >= kMostOpen) { // what is left out is still kept track of: not without end
            m_flattened = m_cut = m_done = true;
            return;
        }
        bool written = writable(element.kind) && withinDepth(element.kind);
        if (!written) {
            m_flattened = true;
        } else if (!spend(weight(element.kind, attributes))) {
            return;
        }
        if (written) {
            if (element.kind == Kind::Item)
                if (const std::size_t list = nearest({"ul", "ol"}); list != npos) ++m_open[list].items;
            writeTag(element.name, attributes, false);
            ++m_written;
            if (element.kind == Kind::Table) ++m_tables;
        }
        const std::size_t index = m_open.size();
        const std::size_t below = m_open.empty() ? npos : m_open.back().blockBelow;
        m_open.push_back(
            {std::string(element.name), element.kind, written, stopsParagraph(element.kind) ? index : below});
        m_positions[m_open.back().name].push_back(index);
    }

    void writeTag(std::string_view name, const std::string& attributes, bool alone) {
        m_out += '<';
        m_out += name;
        m_out += attributes;
        m_out += '>';
        if (alone && name != "br" && name != "hr" && name != "img") {
            m_out += "</";
            m_out += name;
            m_out += '>';
        }
    }

    std::string_view m_page;
    const HtmlLimits& m_limits;
    std::string m_out;
    std::vector<Open> m_open;
    std::unordered_map<std::string, std::vector<std::size_t>> m_positions; // indexes in m_open by name
    std::size_t m_written = 0;                                             // written entries in m_open
    std::size_t m_tables = 0;                                              // written tables in m_open
    std::uint64_t m_elements = 0;                                          // elements written
    std::uint64_t m_rules = 0;                                             // style rules written
    std::uint64_t m_budget, m_spent = 0;
    std::size_t m_wordLength = 0; // bytes written since the last space or break
    std::size_t m_entityLeft = 0; // bytes an entity begun may still take
    bool m_flattened = false, m_cut = false, m_done = false;
};

} // namespace

SimplifiedHtml simplifyHtml(std::string_view page, const HtmlLimits& limits) {
    return Simplifier(page, limits).run();
}
