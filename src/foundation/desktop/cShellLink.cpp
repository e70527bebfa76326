/*
 * Keeps a shortcut as a desktop entry in m_entry: target and arguments share its Exec line, the
 * working folder, description and icon sit under Path, Comment and Icon, and three numbers under
 * X- keys. Target and argument setters read the Exec line apart, change one piece and write it
 * whole again through setExec. Resolve loads a file into m_entry and tells whether its target can
 * be found. Save writes m_entry back atomically after setting Type and, when missing, Name.
 * Failures throw NumberedError carrying an errno.
 */
#include "foundation/desktop/cShellLink.h"

#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/files/AtomicFileWriter.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/XdgFolders.h"
#include "foundation/text/NumberedError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kIconIndexKey = "X-Quolmar-IconIndex";
constexpr const char* kDisplayModeKey = "X-Quolmar-DisplayMode";
constexpr const char* kHotKeyKey = "X-Quolmar-HotKey";

// The full form of a path: relative to the working folder when it is not absolute.
std::string fullPath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) {
        int err = errno;
        throw NumberedError(err, "cShellLink", GetAPIErrorText(false, err));
    }
    // getcwd ends its text with a NUL inside the zero-filled buffer, so the string is cut there.
    cwd.resize(cwd.find('\0'));
    return joinPath(cwd, path);
}

// The errno behind a failed write: the number of a "#code - ..." text, else the reason the
// target's folder cannot be reached, else EIO.
int errorCodeOf(const std::string& text, const std::string& target) {
    if (int code = errnoOfAPIErrorText(text)) return code;
    struct stat st;
    // target is absolute here, so it holds a slash: "/home/u/x.desktop" gives "/home/u", and
    // "/x.desktop" (slash at 0) gets length 1, which is "/".
    const std::string folder = target.substr(0, std::max<size_t>(target.rfind('/'), 1));
    if (::stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? EIO : ENOTDIR;
}

} // namespace

// The first word is the target; percent escaping is undone in each word after splitting.
std::vector<std::string> cShellLink::execArguments() const {
    std::vector<std::string> args;
    splitExecLine(m_entry.string("Exec"), args);
    for (std::string& a : args)
        a = unescapeExecPercent(a);
    return args;
}

// Every change to target or arguments ends here, so the Exec line is rebuilt whole with the target
// as its first word.
void cShellLink::setExec(const std::string& target, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{target};
    all.insert(all.end(), arguments.begin(), arguments.end());
    m_entry.setString("Exec", joinExecLine(all));
}

std::string cShellLink::TargetFile() const {
    std::vector<std::string> args = execArguments();
    return args.empty() ? std::string() : args.front();
}

void cShellLink::setTargetFile(const std::string& path) {
    std::vector<std::string> args = execArguments();
    if (!args.empty()) args.erase(args.begin());
    setExec(path, args);
}

std::string cShellLink::Arguments() const {
    std::vector<std::string> args = execArguments();
    if (!args.empty()) args.erase(args.begin());
    // The arguments are quoted as Exec words again, then percent escaping is undone on the joined
    // text.
    std::string text = joinExecLine(args);
    return unescapeExecPercent(text);
}

void cShellLink::setArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string error;
    // Text that does not split by Exec quoting rules throws EINVAL with the splitter's message
    // before the entry changes; the target is kept.
    if (!splitExecLine(text, args, &error)) throw NumberedError(EINVAL, "cShellLink.Arguments", error);
    setExec(TargetFile(), args);
}

std::string cShellLink::WorkingDirectory() const {
    return m_entry.string("Path");
}
void cShellLink::setWorkingDirectory(const std::string& path) {
    m_entry.setString("Path", path);
}
std::string cShellLink::Description() const {
    return m_entry.string("Comment");
}
void cShellLink::setDescription(const std::string& text) {
    m_entry.setString("Comment", text);
}
std::string cShellLink::IconFile() const {
    return m_entry.string("Icon");
}
void cShellLink::setIconFile(const std::string& file) {
    m_entry.setString("Icon", file);
}

int cShellLink::numberKey(const char* key) const {
    const std::string text = m_entry.string(key);
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    // Only a whole decimal int counts: "7" gives 7, while "7x", "" and values beyond int give 0.
    return (end && *end == '\0' && n >= INT_MIN && n <= INT_MAX) ? static_cast<int>(n) : 0;
}

int cShellLink::IconIndex() const {
    return numberKey(kIconIndexKey);
}
void cShellLink::setIconIndex(int index) {
    m_entry.setRaw(kIconIndexKey, std::to_string(index));
}
int cShellLink::DisplayMode() const {
    return numberKey(kDisplayModeKey);
}
void cShellLink::setDisplayMode(int mode) {
    m_entry.setRaw(kDisplayModeKey, std::to_string(mode));
}
int cShellLink::HotKey() const {
    return numberKey(kHotKeyKey);
}
void cShellLink::setHotKey(int key) {
    m_entry.setRaw(kHotKeyKey, std::to_string(key));
}

void cShellLink::Save(const std::string& fileName) {
    const std::string target = fullPath(fileName);
    // Type is set on every save, whatever the entry held.
    m_entry.setRaw("Type", "Application");
    if (!m_entry.rawValue("Name")) {
        std::string name = target.substr(target.rfind('/') + 1);
        // "Game.desktop" becomes "Game"; a bare ".desktop" is only 8 characters and stays as it
        // is.
        if (name.size() > 8 && name.ends_with(".desktop")) name.resize(name.size() - 8);
        m_entry.setString("Name", name);
    }
    AtomicFileWriter writer(target);
    if (writer.open()) {
        writer.write(m_entry.text());
        if (writer.commit()) return;
    }
    // Reached when opening or committing fails; the writer's error text gets the chosen code
    // appended.
    const int code = errorCodeOf(writer.error(), target);
    throw NumberedError(code, "cShellLink.Save", writer.error() + " - " + std::to_string(code));
}

// flags, owner and timeoutMs are accepted and ignored; only the file and whether its target is
// found count.
bool cShellLink::Resolve(const std::string& fileName, int flags, long owner, int timeoutMs) {
    (void)flags;
    (void)owner;
    (void)timeoutMs;
    // Loading into a separate entry leaves m_entry unchanged when the load fails; the throw
    // carries the errno from the error text, else EIO.
    DesktopEntry loaded;
    std::string error;
    if (!DesktopEntry::load(fullPath(fileName), loaded, &error)) {
        const int code = errnoOfAPIErrorText(error);
        throw NumberedError(code != 0 ? code : EIO, "cShellLink.Resolve", error);
    }
    m_entry = std::move(loaded);
    const std::string target = TargetFile();
    // No target gives false; one with a slash must exist as a file, and a bare name goes to
    // programInPath.
    if (target.empty()) return false;
    return target.find('/') != std::string::npos ? xExistFile(target) : programInPath(target);
}
