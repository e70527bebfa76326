#include "foundation/text/HtmlSimplifier.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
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
// Inside tables both cost more (tableFactor). Some elements cost more by what comes before them:
// a list item by the items before it in its list, a floating picture by the floats before it, a
// floating table by their square, a picture by the text and pictures before it in its paragraph.
// The weights are measured (bench/offline-html-bench.sh): at the budget each kind of page
// (paragraphs, one long paragraph, lists, tables, nests, style rules, pictures, floats,
// preformatted lines) takes about the same time to be shown.
constexpr std::uint64_t kUnit = 64;
constexpr std::uint64_t kTextByte = 6;
constexpr std::uint64_t kRulesPerUnit = 50;
constexpr std::uint64_t kPicture = 4 * kUnit;    // a picture, before what stands before it
constexpr std::uint64_t kPictureBefore = 2;      // for each picture before it in its paragraph
constexpr std::uint64_t kBytesBeforePicture = 4; // a 1/64 unit for each so many bytes before it there
constexpr std::uint64_t kFloatBefore = 1;        // for each float before a floating picture
// A floating table is placed against every float before it at every height those reach: a 1/64
// unit for every so many of the square of the floats before it.
constexpr std::uint64_t kFloatsSquaredBeforeTable = 2;
// The engine lays a word of n bytes out in time growing with n squared (measured: 4 ms for 10,000
// bytes, 33 ms for 30,000, 0.4 s for 100,000): a page of words of this length takes about 0.2 s
// for 4 MB, while no word a reader could read is that long.
constexpr std::size_t kLongestWord = 1000;
constexpr std::size_t kMostOpen = 100'000; // elements open at once, written or left out
constexpr std::size_t kLongestEntity = 10; // "&" and up to 9 more up to its ";", as the engine reads it

// The page's height is counted too: the engine's layout does not end once a page is taller than
// 8,388,607 pixels (its largest length). A pixel of height costs as much as a 1/64 unit of time, so
// that the budget keeps every page well below that, and what an element, a line or a byte of text
// costs is the larger of its time and its height. Lines are counted for the narrowest width the
// page is laid out in (HtmlLimits::narrowestWidth), with a letter as wide as it is high.
constexpr std::uint64_t kLetterSize = 16; // pixels, where no size is given
// A picture is shown at most this many pixels wide and high (scaled down to it as a whole).
constexpr std::uint64_t kLargestPicture = 2048;
constexpr std::uint64_t kLargestLength = std::uint64_t{1} << 24; // pixels counted for one length at most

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

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls take(number, unit) for every number of a value, the unit in lower case ("px", "em", "%";
// empty when none). A number after a minus is none: it takes no room.
template <class Take> void forEachNumber(std::string_view value, Take take) {
    for (std::size_t i = 0; i < value.size();) {
        const Number n = numberAt(value, i);
        if (n.begin == n.end) {
            ++i;
            continue;
        }
        std::size_t end = n.end;
        while (end < value.size() && (isLetter(value[end]) || value[end] == '%'))
            ++end;
        if (n.begin == 0 || value[n.begin - 1] != '-')
            take(n.value, lowered(value.substr(n.end, end - n.end)));
        i = end;
    }
}

// A length as the engine lays it out: pixels, and hundredths of the letters' size for what is
// given in letters ("em" a line of them, "ex" a letter), which are those of the element it is
// laid out for. A number without unit and a percentage are pixels (the engine takes a percentage
// of a margin so); units the engine does not read (pt, in, ...) count as what they are.
struct Length {
    std::uint64_t pixels = 0, letters = 0;

    std::uint64_t at(std::uint64_t letterSize) const {
        return std::min(pixels + letters * letterSize / 100, kLargestLength);
    }
    Length& operator+=(const Length& other) {
        pixels += other.pixels;
        letters += other.letters;
        return *this;
    }
    Length atLeast(const Length& other) const {
        return {std::max(pixels, other.pixels), std::max(letters, other.letters)};
    }
};

Length lengthOf(double number, std::string_view unit) {
    const auto whole = [](double n) {
        return static_cast<std::uint64_t>(std::min(n, static_cast<double>(kLargestLength)));
    };
    if (unit == "em" || unit == "rem") return {0, whole(number * 125)};
    if (unit == "ex" || unit == "ch") return {0, whole(number * 100)};
    if (unit == "pt") return {whole(number * 4 / 3)};
    if (unit == "pc") return {whole(number * 16)};
    if (unit == "in") return {whole(number * 96)};
    if (unit == "cm") return {whole(number * 38)};
    if (unit == "mm") return {whole(number * 4)};
    return {whole(number)};
}

// All lengths of a value together ("10px 0 2em"): the most its sides can take.
Length lengthsOf(std::string_view value) {
    Length sum;
    forEachNumber(value, [&](double n, const std::string& unit) { sum += lengthOf(n, unit); });
    return sum;
}

// The letters of an element's text, as far as they are known: their size and the height of the
// lines they stand in (a line height in pixels, or in percent of the letters' own line).
struct Letters {
    std::uint64_t size = kLetterSize;
    std::uint64_t linePixels = 0;  // none given: 0
    std::uint64_t linePercent = 0; // none given: 0

    // A line's height in pixels: the larger of what is given and what the letters take.
    std::uint64_t lineHeight() const {
        const std::uint64_t own = size * 5 / 4 * std::max<std::uint64_t>(linePercent, 100) / 100;
        return std::min(std::max(linePixels, own), kLargestLength);
    }
    // The pixels of height a byte of text takes in lines of that width.
    std::uint64_t heightPerByte(std::uint64_t width) const {
        return lineHeight() * size / std::max<std::uint64_t>(width, 1);
    }

    Letters atLeast(const Letters& other) const {
        return {std::max(size, other.size), std::max(linePixels, other.linePixels),
                std::max(linePercent, other.linePercent)};
    }
};

// Sets the line height a value gives ("1.5", "150%", "24px", "2em").
void readLineHeight(std::string_view value, Letters& letters) {
    bool first = true;
    forEachNumber(value, [&](double n, const std::string& unit) {
        if (!std::exchange(first, false)) return;
        if (unit.empty() || unit == "em" || unit == "rem")
            letters.linePercent = lengthOf(n * 100, "").pixels;
        else if (unit == "%")
            letters.linePercent = lengthOf(n, "").pixels;
        else
            letters.linePixels = lengthOf(n, unit).at(letters.size);
    });
}

// Sets the letters' size a value gives ("12px", "9pt", "2em", "150%"), relative to what they are.
void readLetterSize(std::string_view value, Letters& letters) {
    bool first = true;
    forEachNumber(value, [&](double n, const std::string& unit) {
        if (!std::exchange(first, false)) return;
        if (unit == "%")
            letters.size = lengthOf(n * static_cast<double>(letters.size) / 100, "").pixels;
        else if (unit == "em" || unit == "rem")
            letters.size = lengthOf(n * static_cast<double>(letters.size), "").pixels;
        else
            letters.size = lengthOf(n, unit).at(letters.size);
    });
}

// The properties that give a block room above and below it: margins (of blocks and tables),
// paddings and borders (of cells), heights.
constexpr std::string_view kRoomTaking[] = {
    "margin", "margin-top", "margin-bottom", "padding",      "padding-top",      "padding-bottom",
    "border", "border-top", "border-bottom", "border-width", "border-top-width", "border-bottom-width",
    "height", "min-height",
};

// What a list of declarations ("margin: 9px; font-size: 20px") says about the room an element
// takes and the way its text is laid out.
struct Style {
    Length room; // above and below a block
    Letters letters;
    bool preformatted = false; // its line ends are kept, each starts a paragraph
    bool floats = false;       // a picture or table floats to a side
};

// Calls take(name, value) for every declaration of a list, the name in lower case.
template <class Take> void forEachDeclaration(std::string_view list, Take take) {
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        const std::string_view declaration = list.substr(0, end);
        if (const std::size_t colon = declaration.find(':'); colon != std::string_view::npos)
            take(lowered(trimmed(declaration.substr(0, colon))), trimmed(declaration.substr(colon + 1)));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
}

// Reads one declaration into the style; returns the index of the room-taking property it sets
// (in kRoomTaking), or -1.
int readDeclaration(const std::string& name, std::string_view value, Style& style) {
    if (name == "font-size") {
        readLetterSize(value, style.letters);
    } else if (name == "font") { // "bold 12px/1.5 serif": the size, then the line height after "/"
        const std::size_t slash = value.find('/');
        std::string_view size = value.substr(0, slash);
        std::size_t last = size.find_last_of("0123456789.");
        while (last != std::string_view::npos && last > 0 && !isSpace(size[last - 1]))
            --last;
        if (last != std::string_view::npos) readLetterSize(size.substr(last), style.letters);
        if (slash != std::string_view::npos) readLineHeight(value.substr(slash + 1), style.letters);
    } else if (name == "line-height") {
        readLineHeight(value, style.letters);
    } else if (name == "white-space") {
        style.preformatted = style.preformatted || lowered(value).find("pre") != std::string::npos;
    } else if (name == "float") {
        const std::string side = lowered(value);
        style.floats =
            style.floats || side.find("left") != std::string::npos || side.find("right") != std::string::npos;
    }
    for (std::size_t i = 0; i < std::size(kRoomTaking); ++i)
        if (name == kRoomTaking[i]) return static_cast<int>(i);
    return -1;
}

std::string readName(std::string_view page, std::size_t& pos) {
    std::string name;
    while (pos < page.size() && !isSpace(page[pos]) && page[pos] != '/' && page[pos] != '>')
        name += lower(page[pos++]);
    return name;
}

// Where the end tag of that name after `pos` begins and where reading goes on after it; the page's
// end for both when there is none.
std::pair<std::size_t, std::size_t> findEndTag(std::string_view page, std::size_t pos,
                                               std::string_view name) {
    for (std::size_t at = page.find("</", pos); at != std::string_view::npos; at = page.find("</", at + 2)) {
        std::size_t p = at + 2;
        if (readName(page, p) == name) {
            const std::size_t gt = page.find('>', p);
            return {at, gt == std::string_view::npos ? page.size() : gt + 1};
        }
    }
    return {page.size(), page.size()};
}

// What the style sheets written so far may give an element after them (the engine applies a sheet
// to what follows it only). Which element a rule meets is not worked out here: a block may take the
// most room any rule gives for each property, and any text the largest letters and lines; a float
// or preformatted text anywhere may be everywhere.
class StyleSheets {
public:
    const Style& style() const { return m_style; }

    void read(std::string_view sheet) {
        // Each list of declarations between braces ("p { ... }", also inside "@media ... { }").
        for (std::size_t open = sheet.find('{'); open != std::string_view::npos;
             open = sheet.find('{', open + 1)) {
            const std::size_t close = std::min(sheet.find_first_of("{}", open + 1), sheet.size());
            Style rule;
            forEachDeclaration(sheet.substr(open + 1, close - open - 1),
                               [&](const std::string& name, std::string_view value) {
                                   if (const int i = readDeclaration(name, value, rule); i >= 0)
                                       m_room[i] = m_room[i].atLeast(lengthsOf(value));
                               });
            m_style.letters = m_style.letters.atLeast(rule.letters);
            m_style.preformatted = m_style.preformatted || rule.preformatted;
            m_style.floats = m_style.floats || rule.floats;
        }
        m_style.room = {};
        for (const Length& r : m_room)
            m_style.room += r;
    }

private:
    Style m_style;
    Length m_room[std::size(kRoomTaking)]; // the most of each property
};

// A side of a picture as the engine reads it ("120", " 1.5e3", "+20"); none for what it does not
// read ("50%", "20px").
std::optional<double> pictureSide(std::string_view value) {
    value = trimmed(value);
    if (value.starts_with('+')) value.remove_prefix(1);
    const Number n = value.empty() ? Number{} : numberAt(value, 0);
    if (n.begin == n.end || n.end != value.size()) return std::nullopt;
    return n.value;
}

// A picture's sides in pixels as the engine lays it out, made smaller as a whole to fit
// kLargestPicture. The preview shows no picture: the one in its place has a side of one pixel, so
// a picture with one side given is square.
std::pair<std::uint64_t, std::uint64_t> fittedPicture(std::optional<double> width,
                                                      std::optional<double> height) {
    double w = width.value_or(height.value_or(1)), h = height.value_or(width.value_or(1));
    if (const double largest = std::max(w, h); largest > static_cast<double>(kLargestPicture)) {
        w = w * static_cast<double>(kLargestPicture) / largest;
        h = h * static_cast<double>(kLargestPicture) / largest;
    }
    return {static_cast<std::uint64_t>(std::llround(w)), static_cast<std::uint64_t>(std::llround(h))};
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
        Letters letters;        // of its text
        bool preformatted = false;
        std::uint64_t rowRoom = 0; // a table's: the pixels each of its rows takes beyond its cells
    };

    // A start tag read: what is written, and what its attributes and style say.
    struct Tag {
        std::string attributes; // as written
        Style style;            // its own, with the letters of where it stands
        std::uint64_t rowRoom = 0;
        bool picture = false;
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

    std::size_t endTag(std::size_t pos) {
        const std::string name = readName(m_page, pos);
        const std::size_t end = m_page.find('>', pos);
        if (end == npos) return m_page.size(); // a tag cut off by the end of the page is none
        close(name);
        return end + 1;
    }

    struct Attribute {
        std::string key;
        bool hasValue;
        std::string_view value;
    };

    std::size_t startTag(std::size_t pos) {
        const std::string name = readName(m_page, pos);
        std::vector<Attribute> attributes;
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
            if (plainName(key)) attributes.push_back({std::move(key), hasValue, value});
        }
        ++pos; // the ">"
        const Element element = elementNamed(name);
        const Tag tag = describe(element, attributes);
        if (element.raw != Raw::No) return rawContent(element, tag, pos);
        if (plainName(name)) open(element, tag, selfClosing || element.empty != Empty::No);
        return pos;
    }

    // Writes the attributes and reads what they and the style they give say about the element. A
    // picture's sides are written as the engine lays it out, fitted to kLargestPicture.
    Tag describe(const Element& element, const std::vector<Attribute>& attributes) const {
        Tag tag = plainTag();
        tag.picture = element.name == "img";
        std::optional<double> width, height;
        std::uint64_t border = 0, padding = 0, spacing = 0;
        for (const Attribute& a : attributes) {
            if (tag.picture && (a.key == "width" || a.key == "height")) {
                (a.key == "width" ? width : height) = pictureSide(a.value);
                continue;
            }
            const std::string value = clampedNumbers(a.value);
            addAttribute(tag.attributes, a.key, a.hasValue, value);
            const auto length = [&] { return lengthsOf(value).at(tag.style.letters.size); };
            if (a.key == "style") {
                forEachDeclaration(value, [&](const std::string& property, std::string_view v) {
                    if (readDeclaration(property, v, tag.style) >= 0) tag.style.room += lengthsOf(v);
                });
            } else if (a.key == "height") {
                tag.style.room.pixels += length();
            } else if (a.key == "border") {
                border = length();
            } else if (a.key == "cellpadding") {
                padding = length();
            } else if (a.key == "cellspacing") {
                spacing = length();
            } else if (a.key == "align" && tag.picture) {
                const std::string side = lowered(trimmed(value));
                tag.style.floats = tag.style.floats || side == "left" || side == "right";
            }
        }
        if (width || height) {
            const auto [w, h] = fittedPicture(width, height);
            addAttribute(tag.attributes, "width", true, std::to_string(w));
            addAttribute(tag.attributes, "height", true, std::to_string(h));
            tag.style.room.pixels += h;
        }
        if (element.kind == Kind::Table) {
            tag.style.room.pixels += 2 * (border + spacing);
            tag.rowRoom = 2 * (border + padding + spacing);
        }
        tag.style.preformatted = tag.style.preformatted || element.name == "pre";
        tag.style.floats = tag.style.floats && (tag.picture || element.kind == Kind::Table);
        return tag;
    }

    // A tag without attributes where the page stands now.
    Tag plainTag() const {
        Tag tag;
        if (!m_open.empty()) tag.style.letters = m_open.back().letters;
        return tag;
    }

    static void addAttribute(std::string& out, std::string_view key, bool hasValue, std::string_view value) {
        out += ' ';
        out += key;
        if (!hasValue) return;
        // Written in the quote the value does not hold; one that holds both loses the double ones.
        const bool doubles = value.find('"') != npos;
        const char quote = doubles && value.find('\'') == npos ? '\'' : '"';
        out += '=';
        out += quote;
        for (char c : value)
            if (c != quote) out += c;
        out += quote;
    }

    // The content of a script, style sheet, text area, ... up to its end tag.
    std::size_t rawContent(const Element& element, const Tag& tag, std::size_t pos) {
        const auto [end, after] = element.name == "plaintext" ? std::pair(m_page.size(), m_page.size())
                                                              : findEndTag(m_page, pos, element.name);
        const std::string_view content = m_page.substr(pos, end - pos);
        if (element.raw == Raw::Text) {
            escapedText(content);
        } else if (element.raw == Raw::StyleSheet && writable(element.kind) && withinDepth(element.kind)) {
            // Every rule is tried on every element: on those written before it and after it.
            const auto rules = static_cast<std::uint64_t>(std::count(content.begin(), content.end(), '{'));
            if (spend(cost(element, tag) + rules * m_elements * kUnit / kRulesPerUnit)) {
                m_rules += rules;
                writeTag(element.name, tag.attributes, false);
                const std::string sheet = clampedNumbers(content);
                writeSheet(sheet);
                m_out += "</style>";
                m_sheets.read(sheet); // for what follows
            }
        }
        return after;
    }

    // ---- writing ---------------------------------------------------------------------------

    // A style sheet as it is (no break opportunity goes into a rule), its "<" written as text; the
    // engine reads it at a byte's time each, and it takes no room.
    void writeSheet(std::string_view sheet) {
        std::size_t keep = sheet.size();
        if (const std::uint64_t left = m_budget - m_spent; keep * kTextByte > left) {
            const std::size_t end = sheet.rfind('}', static_cast<std::size_t>(left / kTextByte));
            keep = end == npos ? 0 : end + 1; // whole rules
            m_cut = m_done = true;
        }
        m_spent += keep * kTextByte;
        for (char c : sheet.substr(0, keep))
            c == '<' ? m_out += "&lt;" : m_out += c;
    }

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

    // Writes visible text: a byte costs its time in the tables open around it or the height it
    // takes, whichever is more, and a line end that is kept (in preformatted text) a paragraph's. A
    // run of more than kLongestWord bytes without a space gets a break opportunity (a zero-width
    // space): the engine's time for a word grows with its length squared.
    void text(std::string_view t) {
        if (t.empty() || m_done) return;
        const Letters letters = lettersHere();
        const std::uint64_t perByte =
            std::max(kTextByte * tableFactor(m_tables), letters.heightPerByte(m_limits.narrowestWidth));
        const bool keepsLines =
            m_sheets.style().preformatted || (!m_open.empty() && m_open.back().preformatted);
        const std::uint64_t perLine = std::max(kUnit, letters.lineHeight());
        const std::uint64_t left = m_budget - m_spent;
        std::size_t keep = t.size();
        std::uint64_t spent = 0;
        if (!keepsLines) {
            keep = static_cast<std::size_t>(std::min<std::uint64_t>(keep, left / perByte));
            spent = keep * perByte;
        } else {
            for (keep = 0; keep < t.size(); ++keep) {
                const std::uint64_t price = t[keep] == '\n' ? perLine : perByte;
                if (price > left - spent) break;
                spent += price;
            }
        }
        if (keep < t.size()) {
            for (; keep > 0 && continuation(t[keep]); --keep) // not a character cut in two
                spent -= perByte;
            m_cut = true;
            m_done = true;
        }
        m_spent += spent;
        for (char c : t.substr(0, keep)) {
            if (m_wordLength >= kLongestWord && !continuation(c) && m_entityLeft == 0) {
                m_out += "\xE2\x80\x8B"; // U+200B
                m_wordLength = 0;
            }
            m_out += c;
            ++m_paragraphBytes;
            if (keepsLines && c == '\n') m_paragraphBytes = m_paragraphPictures = 0;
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

    // The letters of text written where the page stands now, as large as the style sheets may make
    // them.
    Letters lettersHere() const {
        return (m_open.empty() ? Letters{} : m_open.back().letters).atLeast(m_sheets.style().letters);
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
                if (nearest("table") == npos) push(elementNamed("table"), plainTag());
                push(elementNamed("tr"), plainTag());
            }
            popAbove(nearest("tr"));
            break;
        case Kind::Row:
            if (nearest("table") == npos) push(elementNamed("table"), plainTag());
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

    void open(const Element& element, const Tag& tag, bool empty) {
        if (m_done || element.empty == Empty::LeftOut) return;
        place(element.kind);
        if (m_done) return;
        if (empty) { // written alone, it still nests one level, a table one table deeper
            if (!writable(element.kind)) return;
            if (!withinDepth(element.kind)) {
                m_flattened = true;
            } else if (spend(cost(element, tag))) {
                writeTag(element.name, tag.attributes, true);
                written(element, tag);
            }
            return;
        }
        push(element, tag);
    }

    // What an element written now costs: the larger of its time and its height.
    // Its time, with the tables open around it: a unit outside tables, 8 in one, 16 in two, ...; a
    // cell as many times as the columns it spans. A list item adds 1/64 for each item before it in
    // its list, a picture what stands before it in its paragraph, a float the floats before it,
    // the style rules theirs, the attributes their text.
    // Its height: a block's (a paragraph, a list, a cell, a table, ...) the room its style, its
    // attributes and the style sheets give it above and below and one line; a row's what its
    // table gives each row; a line break's a line; a picture's its own.
    std::uint64_t cost(const Element& element, const Tag& tag) {
        const Kind kind = element.kind;
        const std::uint64_t factor = tableFactor(m_tables + (kind == Kind::Table ? 1 : 0));
        std::uint64_t time = kUnit * factor;
        if (kind == Kind::Cell) time *= columnsSpanned(tag.attributes);
        if (kind == Kind::Item)
            if (const std::size_t list = nearest({"ul", "ol"}); list != npos) time += m_open[list].items;
        if (tag.picture)
            time += kPicture * factor + m_paragraphBytes / kBytesBeforePicture +
                    m_paragraphPictures * kPictureBefore;
        if (floats(kind, tag))
            time += kind == Kind::Table ? m_floats * m_floats / kFloatsSquaredBeforeTable
                                        : m_floats * kFloatBefore;
        ++m_elements;
        time += m_rules * kUnit / kRulesPerUnit + tag.attributes.size() * kTextByte * factor;

        std::uint64_t height = 0;
        if (startsParagraph(kind)) {
            const Letters letters = tag.style.letters.atLeast(m_sheets.style().letters);
            Length room = tag.style.room;
            room += m_sheets.style().room;
            height = room.at(letters.size) + letters.lineHeight();
        } else if (kind == Kind::Row) {
            if (const std::size_t table = nearest("table"); table != npos) height = m_open[table].rowRoom;
        }
        if (element.name == "br") height = lettersHere().lineHeight();
        if (tag.picture) height = tag.style.room.pixels;
        return std::max(time, height);
    }

    // Counts an element written.
    void written(const Element& element, const Tag& tag) {
        if (element.kind == Kind::Item)
            if (const std::size_t list = nearest({"ul", "ol"}); list != npos) ++m_open[list].items;
        if (floats(element.kind, tag)) ++m_floats;
        if (startsParagraph(element.kind)) m_paragraphBytes = m_paragraphPictures = 0;
        if (tag.picture) ++m_paragraphPictures;
    }

    // Whether a written element starts a paragraph of the engine, a table one of its own.
    static bool startsParagraph(Kind kind) { return stopsParagraph(kind) || kind == Kind::Table; }

    // Whether a picture or table floats to a side.
    bool floats(Kind kind, const Tag& tag) const {
        return tag.style.floats || (m_sheets.style().floats && (tag.picture || kind == Kind::Table));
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

    void push(const Element& element, const Tag& tag) {
        if (m_open.size() >= kMostOpen) { // what is left out is still kept track of: not without end
            m_flattened = m_cut = m_done = true;
            return;
        }
        bool written = writable(element.kind) && withinDepth(element.kind);
        if (!written) {
            m_flattened = true;
        } else if (!spend(cost(element, tag))) {
            return;
        }
        if (written) {
            this->written(element, tag);
            writeTag(element.name, tag.attributes, false);
            ++m_written;
            if (element.kind == Kind::Table) ++m_tables;
        }
        const std::size_t index = m_open.size();
        const std::size_t below = m_open.empty() ? npos : m_open.back().blockBelow;
        const bool preformatted = tag.style.preformatted || (!m_open.empty() && m_open.back().preformatted);
        m_open.push_back({std::string(element.name), element.kind, written,
                          stopsParagraph(element.kind) ? index : below, 0, tag.style.letters, preformatted,
                          tag.rowRoom});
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
    StyleSheets m_sheets;
    std::string m_out;
    std::vector<Open> m_open;
    std::unordered_map<std::string, std::vector<std::size_t>> m_positions; // indexes in m_open by name
    std::size_t m_written = 0;                                             // written entries in m_open
    std::size_t m_tables = 0;                                              // written tables in m_open
    std::uint64_t m_elements = 0;                                          // elements written
    std::uint64_t m_rules = 0;                                             // style rules written
    std::uint64_t m_floats = 0;                                            // floats written
    std::uint64_t m_paragraphBytes = 0;    // bytes of text written in the engine's paragraph so far
    std::uint64_t m_paragraphPictures = 0; // pictures written there
    std::uint64_t m_budget, m_spent = 0;
    std::size_t m_wordLength = 0; // bytes written since the last space or break
    std::size_t m_entityLeft = 0; // bytes an entity begun may still take
    bool m_flattened = false, m_cut = false, m_done = false;
};

} // namespace

SimplifiedHtml simplifyHtml(std::string_view page, const HtmlLimits& limits) {
    return Simplifier(page, limits).run();
}
