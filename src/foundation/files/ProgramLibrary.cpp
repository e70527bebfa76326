#include "foundation/files/ProgramLibrary.h"

#include "foundation/errors/ErrorText.h"
#include "foundation/files/FileOperations.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <limits>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxLinkHops = 40;
constexpr unsigned char kOwnElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr std::uint64_t kLastAddress = std::numeric_limits<ElfW(Addr)>::max();

bool trustedOwner(uid_t owner) {
    return owner == 0 || owner == ::geteuid();
}

// Whether the group is the owner's own: it bears the owner's name, is the owner's primary group
// and lists no other member. Writing by such a group is writing by the owner.
bool ownersOwnGroup(uid_t owner, gid_t gid) {
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* foundUser = nullptr;
    group grp{};
    group* foundGroup = nullptr;
    while (::getpwuid_r(owner, &user, buffer.data(), buffer.size(), &foundUser) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!foundUser || user.pw_gid != gid) return false;
    const std::string name = user.pw_name;
    while (::getgrgid_r(gid, &grp, buffer.data(), buffer.size(), &foundGroup) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!foundGroup || name != grp.gr_name) return false;
    for (char** member = grp.gr_mem; *member; ++member)
        if (name != *member) return false;
    return true;
}

// Why an entry on the way is not safe: another owner, or others may write it; "" when it is safe.
std::string unsafeEntry(const std::string& path, const struct stat& st) {
    if (!trustedOwner(st.st_uid))
        return path + " belongs to user " + std::to_string(st.st_uid) + ", neither to root nor to user " +
               std::to_string(::geteuid());
    if (S_ISLNK(st.st_mode)) return {}; // a link cannot be changed, only replaced in its folder
    // In a sticky folder only an entry's owner, the folder's owner and root rename or remove it.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return {};
    if (st.st_mode & S_IWOTH) return path + " can be written by every user";
    if ((st.st_mode & S_IWGRP) && !ownersOwnGroup(st.st_uid, st.st_gid))
        return path + " can be written by the group " + std::to_string(st.st_gid);
    return {};
}

// Whether [offset, offset + count * size) lies within a file of fileSize bytes.
bool within(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
    if (offset > fileSize || (size != 0 && count > (fileSize - offset) / size)) return false;
    return true;
}

// Pushes the components of a path onto the stack of those still to walk, the first on top.
void pushComponents(std::vector<std::string>& todo, const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

} // namespace

std::string libraryRefusal(const std::string& path) {
    const auto refused = [&](const std::string& why) { return path + ": refused: " + why; };
    const auto failed = [&](int error) { return path + ": " + systemErrorText(false, error); };

    std::vector<std::string> todo;
    std::string at = "/";
    if (path.empty() || path.front() != '/') {
        std::vector<char> cwd(4096);
        if (!::getcwd(cwd.data(), cwd.size())) return failed(errno);
        pushComponents(todo, path);
        pushComponents(todo, cwd.data());
    } else {
        pushComponents(todo, path);
    }
    // Walk the path as the loader will, each folder and link checked before it is relied on.
    struct stat st {};
    if (::lstat("/", &st) != 0) return failed(errno);
    if (std::string why = unsafeEntry("/", st); !why.empty()) return refused(why);
    int hops = 0;
    std::string file;
    while (!todo.empty()) {
        const std::string name = std::move(todo.back());
        todo.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            at = parentPath(at);
            continue;
        }
        const std::string next = joinPath(at, name);
        if (::lstat(next.c_str(), &st) != 0) return failed(errno);
        if (std::string why = unsafeEntry(next, st); !why.empty()) return refused(why);
        if (S_ISLNK(st.st_mode)) {
            if (++hops > kMaxLinkHops) return failed(ELOOP);
            std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n <= 0) return failed(n < 0 ? errno : ENOENT);
            target.resize(static_cast<std::size_t>(n));
            if (target.front() == '/') at = "/";
            pushComponents(todo, target);
        } else if (S_ISDIR(st.st_mode)) {
            at = next;
        } else if (todo.empty() && S_ISREG(st.st_mode)) {
            file = next;
        } else {
            return todo.empty() ? refused(next + " is not a regular file") : failed(ENOTDIR);
        }
    }
    if (file.empty()) return refused(at + " is a folder, not a library");

    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return failed(errno);
    struct stat opened {};
    std::string why;
    if (::fstat(fd, &opened) != 0)
        why = systemErrorText(false, errno);
    else if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        why = file + " was replaced while it was checked";
    else
        why = notWholeLibrary(fd, static_cast<std::uint64_t>(opened.st_size));
    ::close(fd);
    return why.empty() ? std::string() : refused(why);
}

std::string notWholeLibrary(int fd, std::uint64_t fileSize) {
    ElfW(Ehdr) header{};
    if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return {};
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != kOwnElfClass)
        return {};
    const auto cut = [&](const char* what) {
        return std::string("not a whole library: ") + what + " past the end of the file (" +
               std::to_string(fileSize) + " bytes)";
    };
    if (header.e_phnum > 0 && (header.e_phentsize != sizeof(ElfW(Phdr)) ||
                               !within(header.e_phoff, header.e_phnum, header.e_phentsize, fileSize)))
        return cut("its program headers reach");
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
    if (bytes > 0 && ::pread(fd, segments.data(), static_cast<std::size_t>(bytes),
                             static_cast<off_t>(header.e_phoff)) != bytes)
        return cut("its program headers reach");
    // The loader maps a loadable segment as whole pages: from the page that holds its first byte
    // in the file, as many pages as its bytes take from the page of its address on; a segment of
    // no bytes whose address is not at a page's start still gets that page, whose rest the loader
    // clears. (Its first mapping spans all segments from the first one's page on, but it keeps
    // only the first segment's pages of it and maps the rest again.) A page past the end of the
    // file ends the process when it is touched (SIGBUS). Within the file, with offset and address
    // alike within a page, every page mapped of a segment holds at least one byte of the file.
    const std::uint64_t pageMask = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) - 1;
    for (const ElfW(Phdr) & segment : segments) {
        if (!within(segment.p_offset, 1, segment.p_filesz, fileSize)) return cut("a segment reaches");
        if (segment.p_type != PT_LOAD) continue;
        if (((segment.p_vaddr - segment.p_offset) & pageMask) != 0)
            return "not a sound library: a segment's place in the file and in memory differ within a page";
        const std::uint64_t size = std::max<std::uint64_t>(segment.p_filesz, segment.p_memsz);
        if (size > kLastAddress - pageMask || segment.p_vaddr > kLastAddress - pageMask - size)
            return "not a sound library: a segment reaches past the end of the address space";
    }
    // Without a count, a section header table begins with one entry that holds the count.
    if (header.e_shoff != 0 &&
        !within(header.e_shoff, header.e_shnum == 0 ? 1 : header.e_shnum, header.e_shentsize, fileSize))
        return cut("its section headers reach");
    return {};
}

ProgramLibrary openProgramLibrary(const std::string& path) {
    ProgramLibrary library;
    library.error = libraryRefusal(path);
    if (!library.error.empty()) return library;
    ::dlerror();
    library.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) {
        const char* why = ::dlerror(); // names the file and what is wrong with it
        library.error = why ? why : path + ": cannot be loaded";
    }
    return library;
}
