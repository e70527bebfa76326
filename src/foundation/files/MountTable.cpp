/*
 * Turns the text of /proc/self/mountinfo or of /etc/fstab into MountEntry lists and answers which
 * mount lies at or holds a path. parseLine splits a mountinfo line on single blanks, finds the "-"
 * that ends the optional fields and unescapes the text fields; parseFstab keeps the first three
 * blank- or tab-separated fields. Lookups scan the entries linearly: holding picks the longest
 * matching mount point, and topmostAt chooses among the mounts stacked on it.
 */
#include "foundation/files/MountTable.h"

#include "foundation/files/FileOperations.h"
#include "foundation/files/FileRead.h"
#include "foundation/text/TextLines.h"

#include <array>
#include <cerrno>
#include <charconv>

namespace {

// The kernel writes one blank between fields and escapes the blanks inside one ("\\040"), so two
// blanks in a row enclose an empty field (a mount whose source is "").
std::vector<std::string_view> splitFields(std::string_view line) {
    // Splitting "a  b" gives "a", "" and "b"; a line ending in a blank gets an empty last field.
    std::vector<std::string_view> fields;
    size_t pos = 0;
    while (true) {
        const size_t end = line.find(' ', pos);
        fields.push_back(
            line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) return fields;
        pos = end + 1;
    }
}

// Succeeds only when the whole field is a number: "12x", "" and values too large for T fail.
template <class T> bool toNumber(std::string_view s, T& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseLine(std::string_view line, MountEntry& e) {
    // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
    auto f = splitFields(line);
    // Six fixed fields, the "-", the type and the source make nine; the superblock options may be
    // missing.
    if (f.size() < 9) return false;
    // Optional fields such as "master:1" begin at index 6 and run until the "-"; e.g. "36 35 98:0
    // / /mnt rw master:1 - ext3 /dev/root rw" puts "-" at 7, the type at 8 and the source at 9.
    size_t sep = 6;
    while (sep < f.size() && f[sep] != "-")
        ++sep;
    if (sep + 2 >= f.size()) return false; // no "-", or no type and source behind it
    // Field 2 is major:minor; "8:1" gives 8 and 1.
    size_t colon = f[2].find(':');
    if (colon == std::string_view::npos) return false;
    if (!toNumber(f[0], e.mountId) || !toNumber(f[1], e.parentId) ||
        !toNumber(f[2].substr(0, colon), e.devMajor) || !toNumber(f[2].substr(colon + 1), e.devMinor))
        return false;
    e.root = unescapeMountField(f[3]);
    e.mountPoint = stripTrailingSlash(unescapeMountField(f[4]));
    e.options = std::string(f[5]);
    e.fsType = unescapeMountField(f[sep + 1]);
    e.source = unescapeMountField(f[sep + 2]);
    e.superOptions = sep + 3 < f.size() ? std::string(f[sep + 3]) : std::string();
    return true;
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

std::string unescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash is decoded only when three octal digits follow it: "\040" gives 0*64 + 4*8 +
        // 0 = 32, a blank, while "\04" at the end of a field is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

MountTable MountTable::parse(std::string_view text) {
    std::vector<MountEntry> entries;
    for (std::string_view line : TextLines(text)) {
        MountEntry e;
        // Lines that fail to parse are dropped, so the table can come out empty without any error
        // being reported.
        if (parseLine(line, e)) entries.push_back(std::move(e));
    }
    return MountTable(std::move(entries));
}

MountTable MountTable::current(bool* ok) {
    std::string text;
    if (int err = readRegularFile("/proc/self/mountinfo", text)) {
        if (ok) *ok = false;
        // errno is set to the read's error so the caller can still tell why the table is empty.
        errno = err;
        return {};
    }
    if (ok) *ok = true;
    return parse(text);
}

MountTable MountTable::parseFstab(std::string_view text) {
    std::vector<MountEntry> entries;
    for (std::string_view line : TextLines(text)) {
        // Fields are separated by blanks or tabs; blanks inside a field are written "\040".
        std::vector<std::string_view> f;
        size_t at = 0;
        // Only the first three fields are taken; the dump and pass fields are never read.
        while (at < line.size() && f.size() < 3) {
            // '\r' counts as a blank, so lines ending in CR LF still split.
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
                ++at;
            // '#' starts a comment only where the first field would begin; a '#' inside a later
            // field stays text.
            if (at >= line.size() || (f.empty() && line[at] == '#')) break;
            size_t stop = at;
            while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t' && line[stop] != '\r')
                ++stop;
            f.push_back(line.substr(at, stop - at));
            at = stop;
        }
        if (f.size() < 3) continue;
        MountEntry e;
        e.source = unescapeMountField(f[0]);
        e.mountPoint = stripTrailingSlash(unescapeMountField(f[1]));
        e.fsType = unescapeMountField(f[2]);
        // Entries such as swap, whose second field is "none" or "swap", have no absolute mount
        // point.
        if (e.mountPoint.empty() || e.mountPoint[0] != '/') continue;
        // Ids count only the kept entries, so they run 1, 2, 3 ... without gaps for skipped lines.
        e.mountId = static_cast<int>(entries.size()) + 1;
        entries.push_back(std::move(e));
    }
    return MountTable(std::move(entries));
}

MountTable MountTable::configured() {
    std::string text;
    if (readRegularFile("/etc/fstab", text) != 0) return {};
    return parseFstab(text);
}

const MountEntry* MountTable::topmostAt(std::string_view mountPoint) const {
    // Several mounts on one point: the one on top is mounted over the others, so it is not the
    // parent of any of them. Mounts that name each other as parents leave none uncovered; of them
    // the last listed, the latest mounted, counts.
    const MountEntry* top = nullptr;
    const MountEntry* last = nullptr;
    for (const auto& e : m_entries) {
        if (e.mountPoint != mountPoint) continue;
        last = &e;
        bool coveredByAnother = false;
        // E.g. A with id 10 and B with id 20 and parent 10, both on /mnt: A is covered by B, B is
        // uncovered and is returned. The double loop is quadratic in the number of entries.
        for (const auto& o : m_entries)
            if (&o != &e && o.parentId == e.mountId && o.mountPoint == mountPoint) coveredByAnother = true;
        if (!coveredByAnother) top = &e;
    }
    return top ? top : last;
}

const MountEntry* MountTable::holding(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    std::string_view best;
    bool found = false;
    for (const auto& e : m_entries) {
        const std::string_view point = e.mountPoint;
        if (!isAtOrBelow(path, point)) continue;
        // The first match is taken whatever its length, later ones only when longer: "/home/a/x"
        // with the points "/" and "/home" picks "/home".
        if (!found || point.size() > best.size()) best = point;
        found = true;
    }
    // best names only the winning point; topmostAt then chooses among every mount on it.
    return found ? topmostAt(best) : nullptr;
}

const MountEntry* MountTable::atMountPoint(std::string_view mountPoint) const {
    return topmostAt(stripTrailingSlash(mountPoint));
}

const MountEntry* MountTable::byId(int mountId) const {
    for (const auto& e : m_entries)
        if (e.mountId == mountId) return &e;
    return nullptr;
}

bool isPseudoFileSystem(std::string_view fsType) {
    static constexpr std::array<std::string_view, 24> kPseudo = {
        "autofs",     "binfmt_misc", "bpf",       "cgroup",    "cgroup2", "configfs",    "debugfs", "devpts",
        "devtmpfs",   "efivarfs",    "fusectl",   "hugetlbfs", "mqueue",  "nsfs",        "proc",    "pstore",
        "rpc_pipefs", "securityfs",  "selinuxfs", "sysfs",     "tracefs", "fuse.portal", "nfsd",    "sockfs",
    };
    // Exact, case-sensitive match: "fuse.portal" is listed, but other fuse.* types such as
    // "fuse.sshfs" are not.
    for (auto p : kPseudo)
        if (p == fsType) return true;
    return false;
}
