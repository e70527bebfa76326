#include "foundation/text/Utf8Text.h"

#include "foundation/text/CodePage.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <string>

namespace {

using namespace std::string_literals;

TEST(Utf8Text, FileBytesBecomeShowableText) {
    const struct {
        const char* name;
        std::string bytes;
        bool cut;
        std::string text;
    } cases[] = {
        {"UTF-8", "gr\xC3\xBC\xC3\x9F", false, "gr\xC3\xBC\xC3\x9F"},
        {"Latin-1 bytes", "gr\xFC\xDF", false, "gr\xC3\xBC\xC3\x9F"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBFhi", false, "hi"},
        {"UTF-16LE", "\xFF\xFEh\0\xFC\0"s, false, "h\xC3\xBC"},
        {"UTF-16BE", "\xFE\xFF\0h\0\xFC"s, false, "h\xC3\xBC"},
        {"UTF-16LE pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, false, "\xF0\x9F\x98\x80"},
        {"UTF-16 odd end", "\xFF\xFEh\0x"s, false, "h\xEF\xBF\xBD"},
        {"UTF-16 cut odd", "\xFF\xFEh\0x"s, true, "h"},
        {"UTF-16 cut pair", "\xFF\xFEh\0\x3D\xD8"s, true, "h"},
        {"UTF-16 lone half", "\xFF\xFE\x3D\xD8h\0"s, false, "\xEF\xBF\xBDh"},
        // A cut through a character drops its start instead of showing it as Latin-1.
        {"cut 2 of 3", "a\xE2\x82", true, "a"},
        {"cut 1 of 2", "a\xC3", true, "a"},
        {"cut 3 of 4", "a\xF0\x9F\x98", true, "a"},
        {"whole at the cut", "a\xC3\xBC", true, "a\xC3\xBC"},
        {"not cut: stray byte kept", "a\xC3", false, "a\xC3\x83"},
        // Windows-1252, as iconv -f WINDOWS-1252 reads it (uchardet 0.0.7 names Windows-1258, which
        // reads these bytes the same); where the page has no character (0x81; iconv stops there)
        // a replacement character.
        {"Windows-1252", "Media\x99 \x93q\x94 \x97 \x80", false,
         "Media\xE2\x84\xA2 \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x82\xAC"},
        {"no character in 1252", "a\x81", false, "a\xEF\xBF\xBD"},
        // UTF-32 by its mark, as iconv -f UTF-32 reads it; its mark starts like UTF-16LE's.
        {"UTF-32LE", "\xFF\xFE\0\0h\0\0\0\xFC\0\0\0\x00\xF6\x01\x00"s, false, "h\xC3\xBC\xF0\x9F\x98\x80"},
        {"UTF-32BE", "\0\0\xFE\xFF\0\0\0h\0\0\0\xFC"s, false, "h\xC3\xBC"},
        {"UTF-32 beyond Unicode", "\0\0\xFE\xFF\0\x11\0\0\0\0\0h"s, false, "\xEF\xBF\xBDh"},
        {"UTF-32 cut in a unit", "\xFF\xFE\0\0h\0\0\0x\0"s, true, "h"},
        {"UTF-32 short end", "\xFF\xFE\0\0h\0\0\0x\0"s, false, "h\xEF\xBF\xBD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFromFileBytes(c.bytes, c.cut), c.text) << c.name;
}

// UTF-8 with a few bytes that are not UTF-8 (Debian's changelogs of libltdl7 and libmp3lame0 have
// a Latin-1 name among hundreds of UTF-8 ones): the UTF-8 stays, each stray byte is read in the
// page as iconv -f WINDOWS-1252 (or WINDOWS-1251) reads it alone. A text of the page with a pair
// of bytes that happens to be UTF-8 ("\xDF\x93", "ß“") is read in its page throughout, as
// iconv -f WINDOWS-1252 reads it (uchardet 0.0.7 names Windows-1252).
TEST(Utf8Text, Utf8WithStrayBytesKeepsItsUtf8) {
    const struct {
        std::string bytes;
        int page;
        std::string text;
    } cases[] = {
        {"V\xC3\xA1"
         "clav \xE2\x80\x98quoted\xE2\x80\x99 M\xFCller",
         1252, "Václav ‘quoted’ Müller"},
        {"gr\xC3\xBC\xDF", 1252, "grüß"},
        {"\xE2\x80\x9Eja\xE2\x80\x9C \xE2\x80\x94 \xE4\xE0", 1251, "„ja“ — да"},
        {"\tReported by Lutz M\xFCller <lutz@users.sourceforge.net>\n\t* Jos\xC3\xA9 and Fran\xC3\xA7ois\n",
         1252, "\tReported by Lutz Müller <lutz@users.sourceforge.net>\n\t* José and François\n"},
        {"Viele Gr\xFC\xDF"
         "e, \x84Tsch\xFC\xDF\x93 und sch\xF6n",
         1252, "Viele Grüße, „Tschüß“ und schön"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFromFileBytes(c.bytes, false, c.page), c.text) << c.text;
}

// The bytes of a text in another encoding, as iconv writes them.
std::string encoded(const std::string& utf8, const char* encoding) {
    const iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1)) << encoding;
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), size_t(-1)) << encoding;
    iconv(cd, nullptr, nullptr, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Real translations (Debian's message catalogues) written in the encodings people keep, made with
// iconv -t; each is read back as written. The comment names what uchardet 0.0.7 answers for the
// bytes; where iconv -f with that answer does not give the text back, it says so.
TEST(Utf8Text, LegacyEncodingsReadAsWritten) {
    const struct {
        const char* encoding;
        std::string text;
    } cases[] = {
        // SHIFT_JIS
        {"SHIFT_JIS", "サブパターンの名前に終端文字がありません\n"
                      "gio copy は伝統的な cp ユーティリティに似たツールで、ローカルファイルの代わりに GIO "
                      "ロケーションを使用できます (例: smb://server/resource/file.txt)。\n"},
        // EUC-JP
        {"EUC-JP", "%s を自分自身のサブディレクトリ %s に移動できません\n末尾の変換修飾子が無効です: %c\n"},
        // ISO-2022-JP: seven bits only, yet no UTF-8
        {"ISO-2022-JP", "nonce ファイル“%s”の内容をストリームに書き込むときにエラーが発生しました:\n"},
        // GB18030
        {"GB18030", "地址“%s”中有错误——UNIX 传输需要“path”或“abstract”之一的键被设置\n"},
        // GB18030 (holds GBK)
        {"GBK", "您指定了代理服务器，但是没有登陆脚本，Acquire::ftp::ProxyLogin 设置为空。\n"},
        // BIG5
        {"BIG5",
         "不是預期的控制訊息，卻收到 %d\n無法建立管道來和副進程溝通 (%s)\n在元素的名稱內，文件突然結束\n"},
        // UHC
        {"EUC-KR",
         "%s 파일 옮기는 중 오류: %s\n%s 휴지통 디렉터리를 (%s 버리기) 찾을 수 없거나 만들 수 없습니다\n"},
        // KOI8-R
        {"KOI8-R",
         "Не удалось подключиться к: \nПодключить том с файлом устройства или другим идентификатором\n"},
        // KOI8-R (iconv -f KOI8-R gives line-drawing characters for "і")
        {"KOI8-U", "Дочірній процес вбитий за сигналом %ld\nНе вдалося знайти правильний файл закладок у "
                   "каталогах даних\n"},
        // WINDOWS-1251
        {"CP1251", "параметры --binary и --text бессмысленны при проверке контрольных сумм\n"},
        // IBM866
        {"CP866", "Установить эти пакеты без проверки?\nВнутренняя ошибка: решатель проблем всё поломал\n"},
        // WINDOWS-1250 (reads these bytes the same)
        {"ISO-8859-2", "przepełnienie kodu\nObecny mechanizm TLS nie obsługuje PKCS #12\n"},
        // ISO-8859-7
        {"ISO-8859-7", "Χωρίς εγγραφή DNS του αιτούμενου τύπου για «%s»\n"},
        // WINDOWS-1255 (reads these bytes the same)
        {"ISO-8859-8", "ביטול הגדרת מאפיין נתון\nרצף שגוי בקלט ההמרה\n"},
        // ISO-8859-16
        {"ISO-8859-16", "aserțiunea „lookbehind” nu e de lungime fixă\n"},
        // ISO-8859-13 (iconv -f ISO-8859-13 gives control codes for the quotation marks)
        {"CP1257", "Netinkamas pavadinimas „%s“: didžiausias leistinas ilgis yra 1024\nGdk derinimo "
                   "parametrai, kurių nenurodyti\n"},
        // WINDOWS-1258 (its tone marks combine)
        {"CP1258", "Cây con đã được xuất cho %s\nỔ cắm mạng không hợp lệ, khởi động thất bại vì: %s\n"},
        // TIS-620
        {"TIS-620", "การเมานท์นี้ยังไม่รองรับการเดาชนิดเนื้อหาแบบซิงโครนัส\n"},
        // ISO-8859-1 (read as Windows-1252, which holds it)
        {"CP1252", "Das aktuelle TLS-Backend unterstützt PKCS #12 nicht\nVerbindungsvorgang läuft\n"},
        // ISO-8859-9 (iconv -f ISO-8859-9 gives "ung\u0081ltige")
        {"CP850", "Tag »%s« hat ungültige Priorität »%s«\nUngültiger Pfad\n"},
        // WINDOWS-1257 (iconv -f WINDOWS-1257 gives "apr¸s")
        {"MACINTOSH",
         "erreur de syntaxe: argument manquant après %s\nfichier migré avec données\nMémoire épuisée\n"},
    };
    for (const auto& c : cases) {
        const std::string bytes = encoded(c.text, c.encoding);
        for (const int page : {1252, 1251})
            EXPECT_EQ(textFromFileBytes(bytes, false, page), c.text) << c.encoding << " " << page;
    }
    // A cut through a double-byte character drops its first byte.
    const std::string whole = "サブパターンの名前に終端文字がありません\n";
    const std::string cut = encoded(whole + "日", "SHIFT_JIS");
    EXPECT_EQ(textFromFileBytes(cut.substr(0, cut.size() - 1), true, 1252), whole);
}

// Where the detector has no answer (uchardet 0.0.7: "unknown"), or the text has one character beyond
// ASCII, the page of the program's language reads it, as iconv -f WINDOWS-1252 / WINDOWS-1251 do.
TEST(Utf8Text, UnsureDetectorFallsBackToThePage) {
    EXPECT_EQ(textFromFileBytes("\xC0\xC1", false, 1252), "ÀÁ");
    EXPECT_EQ(textFromFileBytes("\xC0\xC1", false, 1251), "АБ");
    EXPECT_EQ(textFromFileBytes("Ok \xC4", false, 1251), "Ok Д");
    EXPECT_EQ(textFromFileBytes("Ok \xC4", false, 1252), "Ok Ä");
    setFallbackCodePage(1251);
    EXPECT_EQ(textFromFileBytes("\xC0\xC1", false), "АБ");
    setFallbackCodePage(1252);
    EXPECT_EQ(textFromFileBytes("\xC0\xC1", false), "ÀÁ");
}

// UTF-16 without a byte-order mark, by its zero bytes, as iconv -f UTF-16LE / UTF-16BE reads it; a
// text with a few NULs stays what it is.
TEST(Utf8Text, Utf16WithoutMarkByItsZeroBytes) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"H\0e\0l\0l\0o\0\n\0"s, "Hello\n"},
        {"\0H\0e\0l\0l\0o\0\n"s, "Hello\n"},
        {"\x1F\x04\x40\x04\x38\x04 \0\x3C\x04\x38\x04\x40\x04"s, "При мир"},
        {"\x04\x1F\x04\x40\x04\x38\0 \x04\x3C\x04\x38\x04\x40"s, "При мир"},
        {"S\0c\0h\0\xF6\0n\0e\0 \0G\0r\0\xFC\0\xDF\0e\0 \0\x3D\xD8\x00\xDE"s,
         "Schöne Grüße \xF0\x9F\x98\x80"},
        // NULs in 8-bit text: too few, on both sides, or a whole zero unit.
        {"abc\0def\0"s, "abc\0def\0"s},
        {"Hello\0World\0\0"s, "Hello\0World\0\0"s},
        {"a\0b\0\0\0"s, "a\0b\0\0\0"s},
        {"ab\0cd\0e\0"s, "ab\0cd\0e\0"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textFromFileBytes(c.bytes, false, 1252), c.text) << c.text;
}

TEST(Utf8Text, LengthCountsCharacters) {
    const struct {
        const char* text;
        std::size_t length;
    } cases[] = {
        {"", 0},
        {"Größe", 5},
        {"\xE2\x80\xAF", 1},      // a narrow no-break space, as a thousands separator
        {"\xF0\x9F\x98\x80x", 2}, // four bytes, one character
        {"a\xFF\xC3", 3},         // stray bytes count one each
        {"\xC0\xAF", 2},          // an overlong form is no character: two stray bytes
        {"\xE2\x82"
         "a",
         3}, // a sequence cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8Length(c.text), c.length) << c.text;
}

TEST(Utf8Text, CodePointsAsUtf8) {
    const struct {
        char32_t c;
        const char* utf8;
    } cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendUtf8(out, c.c);
        EXPECT_EQ(out, c.utf8) << std::hex << static_cast<std::uint32_t>(c.c);
    }
}

} // namespace
