#pragma once
// How the walk reads folders. The walk keeps a stack of open folders that mirrors its own depth-first
// descent: it opens a root, asks for entries by index (in byte order of their names), opens the
// child folders it enters, and closes the innermost folder when it is done with it. A reader may
// read ahead on other threads, as long as it hands out the same entries in the same order; the
// walk's results depend only on what this interface gives back. Such a reader may return from the
// opens before the folder is read: waitListing tells when it is there, and the calls that look at
// the listing wait for it.
#include "foundation/desktop/LinkInfo.h"
#include "foundation/files/EntryInfo.h"

#include <cerrno>
#include <cstddef>
#include <string>

// Whether an errno of a reader is a failure of the system rather than of the folder: memory or
// descriptors ran out, so the folder was not read and a scan that needed it is incomplete.
inline bool isResourceError(int error) {
    return error == ENOMEM || error == EMFILE || error == ENFILE;
}

// One entry of a folder as the walk sees it. Valid until the next call to the reader.
struct ListedEntry {
    EntryInfo info;        // the entry itself, never followed
    std::string target;    // folder links: the link text as it stands; "" otherwise
    HardlinkKey folderKey; // folders and mount points: their own (dev, ino); folder links: those of
                           // the folder the link leads to; files: unused
};

// Files a walk that counts only files and their sizes takes together: described files (not links
// to folders) of at most one link (some file systems count none), whose sizes are not negative.
struct PlainFiles {
    std::int64_t count = 0;
    std::int64_t size = 0;  // summed as addSizes sums, from 0
    bool saturated = false; // the sum reached the largest value
};

// Which folders the walk will open, so that a reader that reads ahead reads no folder in vain, and
// what it will ask of them.
struct ReadAheadPlan {
    bool folders = true;     // subfolders are entered (false: only the opened folder's own entries count)
    bool links = false;      // folder links and mount points are entered too, except one whose folder
                             // (by folderKey) is the root or on the path down to it
    bool plainFiles = false; // the walk passes plain files (passPlainFiles)
};

class DirectoryReader {
public:
    virtual ~DirectoryReader() = default;

    // Tells what the walk of the next root will enter; the plan holds until the next call.
    virtual void planReadAhead(const ReadAheadPlan& plan) { (void)plan; }

    // Opens and lists a root folder; it becomes the innermost open folder. path ends in "/";
    // symbolic links anywhere in it are followed. A failure leaves an open folder with no entries
    // whose error() tells why.
    virtual void openRoot(const std::string& path) = 0;
    // The same for a folder already open as folderFd (any descriptor of it, also O_PATH; the reader
    // keeps a copy while the root is open): the root is that very folder, and every folder below
    // it is reached from it, never from path again. path ends in "/" and is only shown.
    virtual void openRootAt(int folderFd, const std::string& path) = 0;
    // Opens and lists the folder that entry `index` of the innermost folder names (entry is what
    // entry(index) gave); it becomes the innermost folder. A folder link is followed, any other
    // link is not. path is the child's full path ending in "/", for messages and re-opening.
    virtual void openChild(std::size_t index, const ListedEntry& entry, const std::string& path) = 0;
    // Closes the innermost folder; its parent is the innermost again. Never waits for a listing.
    virtual void close() = 0;
    // Waits at most timeoutMs milliseconds for the listing of the innermost folder; true when it is
    // there (then the calls below return at once). A reader that reads on the caller's thread is
    // always ready.
    virtual bool waitListing(int timeoutMs) {
        (void)timeoutMs;
        return true;
    }

    // Number of names listed in the innermost folder ("." and ".." are never listed).
    virtual std::size_t entryCount() const = 0;
    // Entry `index` of the innermost folder, or nullptr when it could not be described (it vanished
    // after the listing, or error() now holds why).
    virtual const ListedEntry* entry(std::size_t index) = 0;
    // For a walk that needs of plain files (PlainFiles) only their count and sizes: the first entry
    // of the innermost folder from `index` on that is not a plain file, or the end, with the plain
    // files passed added to sum. A reader that keeps no such sums passes none (returns index). The
    // walk asks for none of the entries passed, so a reader need not keep them.
    virtual std::size_t passPlainFiles(std::size_t index, PlainFiles& sum) {
        (void)sum;
        return index;
    }
    // errno of the first failure in the innermost folder (open, listing or describing an entry);
    // 0 when none. ENOENT from the open means the folder vanished after its parent was listed.
    virtual int error() const = 0;
    // (dev, ino) of the innermost folder itself; {0, 0} when it could not be opened.
    virtual HardlinkKey folderKey() = 0;
};
