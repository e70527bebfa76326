/*
 * Builds the four extension lists once and maps a path to its key, then the key to a viewer kind
 * by a substring search in each list. The slashes around both key and entries make only whole
 * extensions match: "/ml/" is not found in "/html/".
 */
#include "app/PreviewKind.h"

#include "foundation/files/FileOperations.h"

const PreviewLists& previewLists() {
    static const PreviewLists lists{
        "/txt/bat/ini/log/cfg/diz/nfo/css/asp/php/rtf/wri/xml/inf/url/reg/lst/eml/err/csv/1st/vbs/",
        "/htm/html/png/pdf/doc/docx/xls/xlsx/ppt/pps/swf/",
        "/bmp/gif/jpg/jpeg/ico/cur/emf/wmf/rle/pcx/",
        "/mp3/wav/snd/au/aif/aifc/aiff/wma/mid/rmi/midi/avi/mpeg/mpg/m1v/mp2/mpa/mpe/wmv/asf/wm/mov/mp4/",
    };
    return lists;
}

// Only A–Z are lowered, so a key for an upper-case extension like "JPG" becomes "/jpg/" and bytes
// outside ASCII stay as they are.
std::string previewKey(std::string_view path) {
    std::string key = "/" + extensionOf(path) + "/";
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

PreviewKind previewKindOf(std::string_view key, const PreviewLists& lists) {
    const auto holds = [key](const std::string& list) { return list.find(key) != std::string::npos; };
    // The first list holding the key decides the kind.
    if (holds(lists.web)) return PreviewKind::Web;
    if (holds(lists.text)) return PreviewKind::Text;
    if (holds(lists.picture)) return PreviewKind::Picture;
    if (holds(lists.media)) return PreviewKind::Media;
    return PreviewKind::Unknown;
}

WebViewer webViewerOf(std::string_view key) {
    // A PNG file, being in the web list, goes to the page viewer.
    if (key == "/htm/" || key == "/html/" || key == "/png/") return WebViewer::Page;
    if (key == "/pdf/") return WebViewer::Pdf;
    return WebViewer::None;
}
