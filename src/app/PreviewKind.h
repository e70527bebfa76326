#pragma once
// Which viewer of the preview pane shows a file, chosen by the file's extension only (the file is
// never looked at for this), and how much of a file the viewers read.
#include <cstdint>
#include <string>
#include <string_view>

enum class PreviewKind : int { Unknown = 0, Text = 1, Web = 2, Picture = 3, Media = 4 };

// The four extension lists, each lower-case extensions between slashes ("/bmp/gif/").
struct PreviewLists {
    std::string text, web, picture, media;
};

// The lists the window fixes at load.
const PreviewLists& previewLists();

// The lookup key of a path: "/" + the lower-cased (ASCII) extension of the last path component +
// "/"; "//" when it has none, which no list holds. The path itself is never changed.
std::string previewKey(std::string_view path);

// Kind of a key, the lists tried in this order: web, text, picture, media; Unknown when none
// holds it. Exact comparison of the key.
PreviewKind previewKindOf(std::string_view key, const PreviewLists& lists = previewLists());

// Within the web kind: which viewer takes the file. Office documents and Flash have none here.
enum class WebViewer { Page, Pdf, None };
WebViewer webViewerOf(std::string_view key);

// Within the text kind: rich text or plain text.
inline bool isRichTextKey(std::string_view key) {
    return key == "/rtf/";
}

// Bytes read at most: the viewers show what was read, never the file itself.
// Plain text and a web page shown as rich text show their first kPreviewTextBytes and say they
// were cut; rich text its first kPreviewRichTextBytes (pictures in it are skipped, so it may be
// larger); a picture or PDF file larger than kPreviewPictureBytes, or a sound or video file larger
// than kPreviewMediaBytes, is not shown.
inline constexpr std::int64_t kPreviewTextBytes = std::int64_t(4) << 20;
inline constexpr std::int64_t kPreviewRichTextBytes = std::int64_t(16) << 20;
inline constexpr std::int64_t kPreviewPictureBytes = std::int64_t(64) << 20;
inline constexpr std::int64_t kPreviewMediaBytes = std::int64_t(128) << 20;
