#include "foundation/text/CodePage.h"

#include "foundation/text/Utf8Text.h"

#include <atomic>
#include <cerrno>
#include <iconv.h>

namespace {

constexpr int kWindows1252 = 1252;

// The pages by their Windows numbers, with the name the C library's converter knows them by. Only
// pages that are ASCII in the bytes below 0x80 but for a few characters are listed (no EBCDIC, no
// UTF-7): CP864 has the Arabic percent sign at 0x25, JOHAB the won sign at 0x5C.
struct NamedPage {
    int number;
    const char* name;
};
constexpr NamedPage kPages[] = {
    {437, "CP437"},         {737, "CP737"},         {775, "CP775"},          {850, "CP850"},
    {852, "CP852"},         {855, "CP855"},         {857, "CP857"},          {860, "CP860"},
    {861, "CP861"},         {862, "CP862"},         {863, "CP863"},          {864, "CP864"},
    {865, "CP865"},         {866, "CP866"},         {869, "CP869"},          {874, "WINDOWS-874"},
    {932, "CP932"},         {936, "CP936"},         {949, "CP949"},          {950, "CP950"},
    {1250, "CP1250"},       {1251, "CP1251"},       {1253, "CP1253"},        {1254, "CP1254"},
    {1255, "CP1255"},       {1256, "CP1256"},       {1257, "CP1257"},        {1258, "CP1258"},
    {1361, "JOHAB"},        {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"}, {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},      {20866, "KOI8-R"},      {21866, "KOI8-U"},       {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
};

iconv_t asIconv(void* converter) {
    return static_cast<iconv_t>(converter);
}

std::atomic<int> g_fallbackPage{kWindows1252};

} // namespace

void setFallbackCodePage(int number) {
    g_fallbackPage.store(number, std::memory_order_relaxed);
}

int fallbackCodePage() {
    return g_fallbackPage.load(std::memory_order_relaxed);
}

const char* codePageName(int number) {
    if (number == kWindows1252) return "CP1252";
    for (const NamedPage& p : kPages)
        if (p.number == number) return p.name;
    return nullptr;
}

std::optional<std::string> utf8FromEncoding(std::string_view bytes, const char* name, bool cut,
                                            std::size_t* invalid) {
    const iconv_t cd = iconv_open("UTF-8", name);
    if (cd == iconv_t(-1)) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    for (;;) {
        char* to = buffer;
        size_t outLeft = sizeof buffer;
        // With the input used up, a page that holds a character back (a letter waiting for its
        // combining mark, a shift state) gives it out.
        const bool flush = inLeft == 0;
        const size_t done =
            flush ? iconv(cd, nullptr, nullptr, &to, &outLeft) : iconv(cd, &in, &inLeft, &to, &outLeft);
        const int error = errno;
        out.append(buffer, to);
        if (done != size_t(-1) || error == E2BIG) {
            if (flush && done != size_t(-1)) break;
            continue;
        }
        if (flush) break;
        if (error == EINVAL) {
            // The last character is incomplete: cut off, or the file ends in the middle of it.
            inLeft = 0;
            if (cut) continue;
        } else {
            ++in; // no character here: go on after this byte
            --inLeft;
        }
        appendUtf8(out, 0xFFFD);
        if (invalid) ++*invalid;
    }
    iconv_close(cd);
    // A converter that lets a code point beyond Unicode through leaves no invalid UTF-8 behind.
    return isValidUtf8(out) ? out : utf8FromBytes(out);
}

char32_t fromWindows1252(unsigned char b) {
    static constexpr std::array<char16_t, 32> k80 = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return b >= 0x80 && b <= 0x9F ? k80[b - 0x80] : char32_t(b);
}

std::unique_ptr<CodePageDecoder> CodePageDecoder::open(int number) {
    std::unique_ptr<CodePageDecoder> page(new CodePageDecoder(number));
    if (number != kWindows1252 && !page->m_converter) return nullptr;
    return page;
}

CodePageDecoder::CodePageDecoder(int number) {
    if (number == kWindows1252) {
        for (unsigned b = 0; b < 256; ++b)
            m_single[b] = fromWindows1252(static_cast<unsigned char>(b));
        return;
    }
    for (const NamedPage& p : kPages) {
        if (p.number != number) continue;
        const iconv_t cd = iconv_open("UTF-32LE", p.name);
        if (cd != iconv_t(-1)) m_converter = cd;
        break;
    }
    if (!m_converter) return;
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        bool incomplete = false;
        m_single[b] = convert(&byte, 1, &incomplete);
        m_lead[b] = incomplete;
        if (b < 0x80 && m_single[b] == kInvalid) m_single[b] = b;
    }
}

CodePageDecoder::~CodePageDecoder() {
    if (m_converter) iconv_close(asIconv(m_converter));
}

char32_t CodePageDecoder::decode(unsigned char lead, unsigned char trail) {
    if (!m_converter) return kInvalid;
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return convert(pair, 2, nullptr);
}

// One character from the bytes; kInvalid when they are none or more than one. incomplete: set when
// the bytes only start a character.
char32_t CodePageDecoder::convert(const char* bytes, std::size_t count, bool* incomplete) {
    const iconv_t cd = asIconv(m_converter);
    char32_t out[4];
    char* in = const_cast<char*>(bytes);
    char* to = reinterpret_cast<char*>(out);
    size_t inLeft = count, outLeft = sizeof out;
    const size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    if (done == size_t(-1) && errno == EINVAL && incomplete) *incomplete = true;
    // Some pages hold a letter back until they see whether a combining mark follows.
    iconv(cd, nullptr, nullptr, &to, &outLeft);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t produced = (sizeof out - outLeft) / sizeof(char32_t);
    if (inLeft != 0 || produced != 1) return kInvalid;
    // Little-endian bytes, whatever the machine's order.
    const auto* b = reinterpret_cast<const unsigned char*>(out);
    return char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
}
