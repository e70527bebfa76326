#pragma once
// Single- and double-byte code pages named by their Windows numbers (as rich text and old files
// name them), decoded through the C library's converters (iconv). Windows-1252, the default of
// the readers here, has a table of its own and needs no converter.
#include <array>
#include <cstddef>
#include <memory>

// Windows-1252 at 0x80-0x9F, Latin-1 above; the five bytes the page leaves free give U+FFFD.
char32_t fromWindows1252(unsigned char b);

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
    // A byte that stands alone; kInvalid where the page has no character.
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
