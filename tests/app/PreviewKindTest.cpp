/*
 * Tests how a file path picks its preview viewer. `previewKey` turns the path's extension into a
 * key, and `previewKindOf` maps that key to a kind; `webViewerOf` and `isRichTextKey` split web
 * and text keys further.
 */
#include "app/PreviewKind.h"

#include <gtest/gtest.h>

namespace {

// The key is the extension after the last dot of the last path component, lowercased and wrapped
// in slashes, or "//" when there is none. Lowercasing affects ASCII letters only, so the UTF-8
// bytes of Ü pass through. Near-misses such as "tx", "ht" and "ml" map to `Unknown`.
TEST(PreviewKind, ExtensionChoosesTheViewer) {
    const struct {
        const char* path;
        const char* key;
        PreviewKind kind;
    } cases[] = {
        {"/a/readme.txt", "/txt/", PreviewKind::Text},
        {"/a/Letter.RTF", "/rtf/", PreviewKind::Text},
        {"/a/setup.Reg", "/reg/", PreviewKind::Text},
        {"/a/index.html", "/html/", PreviewKind::Web},
        {"/a/Shot.PnG", "/png/", PreviewKind::Web}, // png is a web page's, in any case
        {"/a/manual.pdf", "/pdf/", PreviewKind::Web},
        {"/a/sheet.XLSX", "/xlsx/", PreviewKind::Web},
        {"/a/photo.JPEG", "/jpeg/", PreviewKind::Picture},
        {"/a/old.pcx", "/pcx/", PreviewKind::Picture},
        {"/a/song.Mp3", "/mp3/", PreviewKind::Media},
        {"/a/clip.mp4", "/mp4/", PreviewKind::Media},
        {"/a/archive.zip", "/zip/", PreviewKind::Unknown},
        {"/a/Makefile", "//", PreviewKind::Unknown},      // no extension
        {"/a/trailing.", "//", PreviewKind::Unknown},     // an empty one
        {"/a/.bashrc", "/bashrc/", PreviewKind::Unknown}, // a hidden file's name is its extension
        {"/dir.txt/notes", "//", PreviewKind::Unknown},   // a folder's dot is not the file's
        {"/a/b.tx", "/tx/", PreviewKind::Unknown},        // part of an entry is no entry
        {"/a/b.ht", "/ht/", PreviewKind::Unknown},
        {"/a/b.ml", "/ml/", PreviewKind::Unknown},
        {"/a/b.txt/bat", "//", PreviewKind::Unknown},
        {"/a/b.T\xC3\x9CT", "/t\xC3\x9Ct/", PreviewKind::Unknown}, // non-ASCII letters stay
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previewKey(c.path), c.key) << c.path;
        // The kind is computed from the key, not from the path, so both steps are checked in turn
        // for every case.
        EXPECT_EQ(previewKindOf(previewKey(c.path)), c.kind) << c.path;
    }
}

TEST(PreviewKind, WebFilesAndTextFilesSplitByViewer) {
    EXPECT_EQ(webViewerOf("/htm/"), WebViewer::Page);
    EXPECT_EQ(webViewerOf("/png/"), WebViewer::Page);
    EXPECT_EQ(webViewerOf("/pdf/"), WebViewer::Pdf);
    // These keys get no web viewer, even though "/xlsx/" has the kind `Web` in the test above.
    for (const char* key : {"/doc/", "/docx/", "/xls/", "/xlsx/", "/ppt/", "/pps/", "/swf/"})
        EXPECT_EQ(webViewerOf(key), WebViewer::None) << key;
    EXPECT_TRUE(isRichTextKey("/rtf/"));
    EXPECT_FALSE(isRichTextKey("/txt/"));
}

} // namespace
