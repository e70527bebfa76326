/*
 * Tests saving error reports into numbered ERRxxxx.txt files and building the mail link for a
 * report. Saving starts at the given or clock-derived number, skips names already taken, writes
 * the text with a trailing newline, and returns either the path or an error text.
 */
#include "foundation/report/ErrorReportFile.h"
#include "support/TempTree.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(ErrorReportFile, SavesNeverOverwritingAnOlderReport) {
    TempTree folder{TempTree::ProgramDataFolder};
    { std::ofstream(folder.path("ERR00FF.txt")) << "older report"; }

    // 0xFF is already taken, so the next number, 0x100, is used; the older file keeps its text.
    SavedReport first = saveErrorReportFile(folder.folder(), "Time: 1\nErr: x", 0xFF);
    EXPECT_EQ(first.path, folder.path("ERR0100.txt"));
    EXPECT_EQ(folder.read("ERR00FF.txt"), "older report");
    EXPECT_EQ(folder.read("ERR0100.txt"), "Time: 1\nErr: x\n");

    // The numbers wrap within four digits.
    SavedReport wrapped = saveErrorReportFile(folder.folder(), "w", 0xFFFF);
    EXPECT_EQ(wrapped.path, folder.path("ERRFFFF.txt"));
    // ERRFFFF now exists, so the search wraps to 0000.
    SavedReport next = saveErrorReportFile(folder.folder(), "n", 0xFFFF);
    EXPECT_EQ(next.path, folder.path("ERR0000.txt"));

    // Two saves in a row from the clock: two files.
    SavedReport a = saveErrorReportFile(folder.folder(), "a");
    // The start number comes from the clock, which may not have moved between the two saves; they
    // must still give different files.
    SavedReport b = saveErrorReportFile(folder.folder(), "b");
    EXPECT_NE(a.path, b.path);
    EXPECT_EQ(folder.read(a.path.substr(folder.folder().size())), "a\n");
    EXPECT_EQ(folder.read(b.path.substr(folder.folder().size())), "b\n");
}

TEST(ErrorReportFile, UnwritableFolderGivesAnErrorText) {
    // A folder that cannot be written gives an empty path and an error text starting with "#2 - ".
    SavedReport r = saveErrorReportFile("/nonexistent-quolmar-folder/", "x", 1);
    EXPECT_EQ(r.path, "");
    EXPECT_EQ(r.error.rfind("#2 - ", 0), 0u) << r.error;
}

// Only letters, digits and -._~ stay as they are; every other UTF-8 byte is percent-encoded. CR,
// LF and CRLF each become %0D%0A.
TEST(ErrorReportFile, MailBodyIsPercentEncodedUtf8) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"Fehler 100%", "Fehler%20100%25"},
        {"a&b=c?d#e/f", "a%26b%3Dc%3Fd%23e%2Ff"},
        {"Ä Ö Ü ß ä ö ü", "%C3%84%20%C3%96%20%C3%9C%20%C3%9F%20%C3%A4%20%C3%B6%20%C3%BC"},
        {"эл", "%D1%8D%D0%BB"},
        {"a\r\nb\nc\rd", "a%0D%0Ab%0D%0Ac%0D%0Ad"},
        {"*** \"STRG+V\" ***", "%2A%2A%2A%20%22STRG%2BV%22%20%2A%2A%2A"},
        {"keep-._~AZaz09", "keep-._~AZaz09"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeForMailLink(c.text), c.encoded) << c.text;

    EXPECT_EQ(
        errorMailLink("support@quolmar.invalid", "Quolmar", "1.0.0", "Bitte einfügen!\n"),
        "mailto:support@quolmar.invalid?subject=Bugreport_Quolmar_1.0.0&body=Bitte%20einf%C3%BCgen%21%0D%0A");
}

} // namespace
