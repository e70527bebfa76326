/*
 * Carries out the deletion of a checked entry, either into the trash or for good, inside a trap
 * that turns an unexpected fault into kShUnexpectedFault. It also gives the English texts of
 * result codes. deleteCheckedEntry first honours the check's refusal. It then calls moveToTrashAt
 * or deleteForGoodAt with the checked folder descriptor and the checked entry identity.
 * trappedDeletion collects the failure text and hands it to errorText. resultCodeText serves both
 * negative -errno codes and positive table codes, and completeWebAddress prepares a web address
 * before it goes to the browser.
 */
#include "foundation/desktop/ShellExecute.h"

#include "foundation/desktop/CheckedPath.h"
#include "foundation/desktop/Trash.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace {

// Module name given to trap by the deletion and text routines; completeWebAddress names its own.
constexpr std::string_view kModule = "z_Filesystem";

// Deletes the entry name of the open folder dirfd for good, a folder with its whole tree; path
// names it in texts; checked: the entry as the caller checked it (another one stays). 0,
// kShCancelled when stopped, else -errno.
int deleteForGoodAt(int dirfd, const std::string& name, bool isFolder, const std::string& path,
                    const DeletionProgress& progress, std::string& text,
                    const EntryIdentity* checked = nullptr) {
    if (isFolder) {
        const TreeDeletion done = deleteFolderTreeAt(dirfd, name, path, text, progress, {}, checked);
        if (done == TreeDeletion::Removed) return 0;
        if (done == TreeDeletion::Stopped) return kShCancelled;
        // Gone in the end (removed by someone else meanwhile): that is what was asked for.
        struct stat st;
        // The tree deletion reported neither removal nor a stop, yet the entry no longer exists,
        // so the stale failure text is dropped and the call succeeds.
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
            text.clear();
            return 0;
        }
    } else if (deleteFileAt(dirfd, name.c_str(), true, path, text)) {
        return 0;
    }
    // The errno is read back from the failure text. When the text carries none, the result is
    // -EIO, so a failure never comes out as 0.
    const int failure = errnoOfAPIErrorText(text);
    return -(failure != 0 ? failure : EIO);
}

// Runs a deletion in the trap: the body returns the result code and leaves its failure in text,
// which goes to errorText ("" on success).
template <class Body>
int trappedDeletion(const char* routine, const std::string& path, std::string* errorText, Body body) {
    std::string text;
    const int code =
        trap({.routine = routine, .module = kModule}, kShUnexpectedFault, [&] { return body(text); });
    // After a caught fault the text is whatever the body left, so it is replaced. For 0x402 the
    // new text is "1026 - An unknown error occurred. …" followed by the path in parentheses.
    if (code == kShUnexpectedFault) text = resultCodeText(code, true) + " (" + path + ")";
    // On success errorText is emptied even if the body left text behind.
    if (errorText) *errorText = code == 0 ? std::string() : std::move(text);
    return code;
}

// Only progress is set; every other trash setting keeps its default.
TrashSetup trashSetupWith(const DeletionProgress& progress) {
    TrashSetup setup;
    setup.progress = progress;
    return setup;
}

} // namespace

int deleteCheckedEntry(const CheckedPath& at, bool recycle, std::string* errorText,
                       const DeletionProgress& progress) {
    const std::string& path = at.shownPath();
    return trappedDeletion("deleteCheckedEntry", path, errorText, [&](std::string& text) {
        // A failed check stops here with its refusal text and its errno negated; nothing is
        // touched.
        if (!at.ok()) {
            text = at.refusal();
            return -at.error();
        }
        if (recycle) {
            // A trash failure is returned as is, and the entry is never deleted for good as a
            // fallback.
            TrashResult r = moveToTrashAt(at.dirfd(), at.nameText(), at.realPath(), path,
                                          trashSetupWith(progress), &at.identity());
            text = r.errorText;
            return -r.error;
        }
        // Whether the entry is treated as a folder is decided from the mode recorded at the check,
        // not from a fresh look.
        const int code = deleteForGoodAt(at.dirfd(), at.nameText(), S_ISDIR(at.entry().st_mode), path,
                                         progress, text, &at.identity());
        struct stat st;
        EntryIdentity now;
        // -ESTALE is refined only when the entry can still be looked at and its identity differs
        // from the checked one. The code stays -ESTALE; only the text changes.
        if (code == -ESTALE && lookAtEntry(at.dirfd(), at.name(), st, now) == 0 &&
            !isSameEntry(at.identity(), now))
            text = swappedEntryRefusal(path); // swapped since the check: nothing of it was touched
        return code;
    });
}

namespace {

struct ShellText {
    int code;
    const char* text;
};

// Texts of the positive result codes, found by exact code; a code that is not listed gets "Unknown
// error.".
constexpr ShellText kShellTexts[] = {
    {0x71, "The source and destination files are the same file."},
    {0x72, "Multiple file paths were specified in the source buffer, but only one destination file path."},
    {0x73, "Rename operation was specified but the destination path is a different directory. Use the move "
           "operation instead."},
    {0x74, "The source is a root directory, which cannot be moved or renamed."},
    {0x75, "The operation was cancelled by the user, or silently cancelled if the appropriate flags were "
           "supplied to SHFileOperation."},
    {0x76, "The destination is a subtree of the source."},
    {0x78, "Security settings denied access to the source."},
    {0x79, "The source or destination path exceeded or would exceed MAX_PATH."},
    {0x7A, "The operation involved multiple destination paths, which can fail in the case of a move "
           "operation."},
    {0x7C, "The path in the source or destination or both was invalid."},
    {0x7D, "The source and destination have the same parent folder."},
    {0x7E, "The destination path is an existing file."},
    {0x80, "The destination path is an existing folder."},
    {0x81, "The name of the file exceeds MAX_PATH."},
    {0x82, "The destination is a read-only CD-ROM, possibly unformatted."},
    {0x84, "The destination is a writable CD-ROM, possibly unformatted."},
    {0x85, "The file involved in the operation is too large for the destination media or file system."},
    {0x86, "The source is a read-only CD-ROM, possibly unformatted."},
    {0x87, "The source is a read-only DVD, possibly unformatted."},
    {0x88, "The source is a writable CD-ROM, possibly unformatted."},
    {0xB7, "MAX_PATH was exceeded during the operation."},
    {0x402, "An unknown error occurred. This is typically due to an invalid path in the source or "
            "destination."},
    {0x10000, "An unspecified error occurred on the destination."},
    {0x10074, "Destination is a root directory and cannot be renamed."},
};

// Only the text's ASCII capitals are lowered, and prefix is compared as given, so prefix must be
// written in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

std::string resultCodeText(int code, bool withNumber) {
    // A fault while building the text gives "".
    return trap({.routine = "xGetErrorTextFromSH", .module = kModule}, std::string(), [&]() -> std::string {
        if (code < 0) return systemErrorText(withNumber, -code);
        std::string text = "Unknown error.";
        for (const ShellText& t : kShellTexts)
            if (t.code == code) text = t.text;
        // With withNumber the code is written in decimal: 0x75 gives "117 - The operation was
        // cancelled …".
        return withNumber ? std::to_string(code) + " - " + text : text;
    });
}

bool completeWebAddress(std::string& address) {
    return trap({.routine = "StartURL", .module = "z_Internet"}, false, [&] {
        if (!startsWithNoCase(address, "https://") && !startsWithNoCase(address, "http://"))
            address = "http://" + address;
        // After the step above the address begins with one of the two schemes, so the part before
        // the host is 8 or 7 characters long.
        const size_t rest = startsWithNoCase(address, "https://") ? 8 : 7;
        if (address.size() <= rest) return false;
        // The whole address is checked, the scheme included; bytes of 0x80 and above, such as
        // UTF-8, pass.
        for (char c : address)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        return true;
    });
}
