#pragma once
// Single- and double-byte code pages named by their Windows numbers (as rich text and old files
// name them), decoded through the C library's converters (iconv). Windows-1252, the default of
// the readers here, has a table of its own and needs no converter.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252 at 0x80-0x9F, Latin-1 above; the five bytes the page leaves free give U+FFFD.
char32_t fromWindows1252(unsigned char b);

// The page a text is read in when nothing tells its encoding: that of the program's language,
// Windows-1252 until set. Any thread may read it.
void setFallbackCodePage(int number);
int fallbackCodePage();

// The name the C library's converter knows that page by; null for a page not listed here.
const char* codePageName(int number);

// The bytes in the encoding of that name (one the C library's converter knows) as UTF-8. Each
// sequence that is no character there becomes U+FFFD and is counted in invalid (when given); cut:
// a character left incomplete at the end was cut off and is dropped, else it is one U+FFFD. None
// when the converter does not know the name.
std::optional<std::string> utf8FromEncoding(std::string_view bytes, const char* name, bool cut,
                                            std::size_t* invalid = nullptr);

// Decodes the bytes of one code page. Not thread-safe: each reader keeps its own.
class CodePageDecoder {
public:
    static constexpr char32_t kInvalid = 0xFFFD;

    // The page of that number, or null when it is none we know or the machine has no converter.
    static std::unique_ptr<CodePageDecoder> open(int number);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // True when b starts a two-byte character (only on the double-byte pages).
    bool isLeadByte(unsigned char b) const { return m_lead[b]; }
    // A byte that stands alone, as the page reads it (some pages give a few bytes below 0x80
    // characters other than ASCII's); kInvalid where the page has no character.
    char32_t decode(unsigned char b) const { return m_single[b]; }
    // A lead byte with its trail byte; kInvalid when the pair is no character.
    char32_t decode(unsigned char lead, unsigned char trail);

private:
    explicit CodePageDecoder(int number);
    char32_t convert(const char* bytes, std::size_t count, bool* incomplete);

    void* m_converter = nullptr; // iconv_t; none for Windows-1252
    std::array<char32_t, 256> m_single{};
    std::array<bool, 256> m_lead{};
};
