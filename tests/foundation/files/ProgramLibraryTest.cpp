#include "foundation/files/ProgramLibrary.h"

#include "support/ChildProcess.h"
#include "support/TempTree.h"

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <link.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A real library of the build: the stand-in window library (19 KB; its segments end past byte
// 12,000, its section header table at the end of the file).
std::string fixtureBytes() {
    std::ifstream in(WINDOW_ENTRY_FIXTURE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// nogroup: a group the tests' user does not own as its private group.
constexpr gid_t kOtherGroup = 65534;
constexpr uid_t kOtherUser = 65534;

struct Case {
    const char* what;
    bool needsRoot; // gives entries to another user
    // Prepares the tree and returns the path to load.
    std::function<std::string(TempTree&, const std::string& library)> make;
    const char* refusal; // a piece of the refusal; nullptr: the library may be loaded
};

std::string put(TempTree& t, const std::string& relative, const std::string& bytes, mode_t mode = 0755) {
    const std::string path = t.writeText(relative, bytes);
    t.chmod(relative, mode);
    return path;
}

using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);

Segment segment(ElfW(Word) type, std::uint64_t offset, std::uint64_t address, std::uint64_t fileSize,
                std::uint64_t memorySize) {
    Segment s{};
    s.p_type = type;
    s.p_flags = PF_R | PF_W;
    s.p_offset = offset;
    s.p_vaddr = s.p_paddr = address;
    s.p_filesz = fileSize;
    s.p_memsz = memorySize;
    s.p_align = 0x1000;
    return s;
}

// A module for this machine made at run time: its ELF header (that of the real library, without
// section headers), the given program headers right after it, then zeros up to size bytes; change
// may alter the header.
std::string elfModule(const std::vector<Segment>& segments, std::size_t size,
                      const std::function<void(Header&)>& change = {}) {
    Header header{};
    std::memcpy(&header, fixtureBytes().data(), sizeof header);
    header.e_phoff = sizeof header;
    header.e_phnum = static_cast<ElfW(Half)>(segments.size());
    header.e_shoff = header.e_shnum = header.e_shstrndx = 0;
    if (change) change(header);
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(segments.data()), segments.size() * sizeof(Segment));
    if (bytes.size() < size) bytes.resize(size, '\0');
    return bytes;
}

// A header alone and one loadable segment of no bytes a page past the end, its address within a
// page (120 bytes on a 64-bit machine).
std::string zeroSizeSegmentPastTheEnd() {
    return elfModule({segment(PT_LOAD, 0x1010, 0x1010, 0, 0x100)}, 0);
}

// The same with a dynamic section: the system's loader maps that segment's page and clears the
// rest of it, which ends the process (SIGBUS) when nothing refuses the file first.
std::string zeroSizeSegmentPastTheEndWithDynamicSection() {
    return elfModule({segment(PT_LOAD, 0x1010, 0x1010, 0, 0x100), segment(PT_DYNAMIC, 0, 0x1010, 16, 16)}, 0);
}

// The program header of the given type in a library's bytes.
Segment& programHeader(std::string& library, ElfW(Word) type) {
    Header header{};
    std::memcpy(&header, library.data(), sizeof header);
    auto* segments = reinterpret_cast<Segment*>(library.data() + header.e_phoff);
    for (int i = 0; i < header.e_phnum; ++i)
        if (segments[i].p_type == type) return segments[i];
    throw std::runtime_error("no such program header");
}

TEST(ProgramLibrary, RefusesWhatAnotherUserCouldHaveWrittenAndWhatIsNotWhole) {
    const std::string library = fixtureBytes();
    ASSERT_GT(library.size(), 17000u);
    const Case cases[] = {
        {"a whole library of ours", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l); }, nullptr},
        {"in a folder that everybody may write but with the sticky bit, as /tmp", false,
         [](TempTree& t, const std::string& l) {
             t.makeFolder("shared");
             t.chmod("shared", 01777);
             return put(t, "shared/lib.so", l);
         },
         nullptr},
        {"reached through links of ours", false,
         [](TempTree& t, const std::string& l) {
             put(t, "real/lib.so", l);
             t.symlink("real", "folder-link");
             return t.symlink("folder-link/lib.so", "lib.so");
         },
         nullptr},
        {"written by everybody", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l, 0757); },
         "can be written by every user"},
        {"in a folder everybody may write", false,
         [](TempTree& t, const std::string& l) {
             put(t, "open/lib.so", l);
             t.chmod("open", 0777);
             return t.path("open/lib.so");
         },
         "/open can be written by every user"},
        {"through a link that leads into a folder everybody may write", false,
         [](TempTree& t, const std::string& l) {
             put(t, "open/lib.so", l);
             t.chmod("open", 0777);
             return t.symlink(t.path("open/lib.so"), "lib.so");
         },
         "/open can be written by every user"},
        {"written by a group that is not the owner's own", true,
         [](TempTree& t, const std::string& l) {
             const std::string path = put(t, "lib.so", l, 0775);
             EXPECT_EQ(::chown(path.c_str(), ::geteuid(), kOtherGroup), 0);
             return path;
         },
         "can be written by the group 65534"},
        {"owned by another user", true,
         [](TempTree& t, const std::string& l) {
             const std::string path = put(t, "lib.so", l);
             EXPECT_EQ(::chown(path.c_str(), kOtherUser, kOtherGroup), 0);
             return path;
         },
         "belongs to user 65534"},
        {"in a folder of another user", true,
         [](TempTree& t, const std::string& l) {
             const std::string path = put(t, "theirs/lib.so", l);
             EXPECT_EQ(::chown(t.path("theirs").c_str(), kOtherUser, kOtherGroup), 0);
             return path;
         },
         "/theirs belongs to user 65534"},
        {"through a link of another user", true,
         [](TempTree& t, const std::string& l) {
             put(t, "real.so", l);
             const std::string link = t.symlink("real.so", "lib.so");
             EXPECT_EQ(::lchown(link.c_str(), kOtherUser, kOtherGroup), 0);
             return link;
         },
         "/lib.so belongs to user 65534"},
        {"cut off inside its segments", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l.substr(0, 8000)); },
         "not a whole library: a segment reaches past the end of the file (8000 bytes)"},
        {"cut off inside its section headers", false,
         [](TempTree& t, const std::string& l) { return put(t, "lib.so", l.substr(0, l.size() - 1)); },
         "not a whole library: its section headers reach past the end"},
        {"missing", false, [](TempTree& t, const std::string&) { return t.path("lib.so"); },
         "No such file or directory"},
        {"a folder", false, [](TempTree& t, const std::string&) { return t.makeFolder("lib.so"); },
         "is a folder, not a library"},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !runningAsRoot()) continue;
        TempTree t;
        const std::string path = c.make(t, library);
        const std::string refusal = libraryRefusal(path);
        if (!c.refusal) {
            EXPECT_EQ(refusal, "") << c.what;
            continue;
        }
        EXPECT_TRUE(refusal.starts_with(path + ": ")) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
        EXPECT_EQ(refusal.find('\n'), std::string::npos) << c.what;
    }
}

// Writing by the owner's own group is writing by the owner (the rule Debian's sshd keeps too): root's
// group "root" has no other member on a usual system.
TEST(ProgramLibrary, TheOwnersOwnGroupMayWrite) {
    const group* rootGroup = ::getgrgid(0);
    if (!runningAsRoot() || !rootGroup || std::string(rootGroup->gr_name) != "root" || rootGroup->gr_mem[0])
        GTEST_SKIP() << "needs root and a group root without members";
    TempTree t;
    const std::string path = put(t, "lib.so", fixtureBytes(), 0775);
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    EXPECT_EQ(libraryRefusal(path), "");
}

// A cut-off library, and one with a segment of no bytes past its end, end the process inside the
// loader (SIGBUS) when they are mapped; refused, they never are. A whole one is opened, and its entry found.
TEST(ProgramLibrary, OpensOnlyAfterTheChecks) {
    TempTree t;
    const std::string library = fixtureBytes();
    const std::string cut = put(t, "cut.so", library.substr(0, 8000));
    const std::string emptySegmentPastTheEnd =
        put(t, "empty.so", zeroSizeSegmentPastTheEndWithDynamicSection());
    for (const std::string& path : {cut, emptySegmentPastTheEnd}) {
        const ChildOutcome out = runInChild([&] {
            const ProgramLibrary opened = openProgramLibrary(path);
            return opened.handle ? 1 : opened.error.find("not a whole library") != std::string::npos ? 0 : 2;
        });
        EXPECT_EQ(out.signal, 0) << path;
        EXPECT_EQ(out.exitStatus, 0) << path << out.stderrText;
    }

    const ProgramLibrary whole = openProgramLibrary(put(t, "whole.so", library));
    ASSERT_NE(whole.handle, nullptr) << whole.error;
    EXPECT_EQ(whole.error, "");
    EXPECT_NE(::dlsym(whole.handle, "quolmarRunWindow"), nullptr);
}

// The system's loader maps every loadable segment as whole pages, a segment of no bytes too, and the
// loader or the library touches them: a file is refused when a segment of any size or type, or a
// page the loader maps of it, lies past its end. What is malformed in another way is left to the
// loader, which refuses it with a message of its own.
TEST(ProgramLibrary, RefusesEveryModuleThatReachesPastItsFile) {
    constexpr std::uint64_t kHuge = ~std::uint64_t(0);
    constexpr const char* kPastTheEnd = "a segment reaches past the end of the file";
    std::string stackPastTheEnd = fixtureBytes();
    programHeader(stackPastTheEnd, PT_GNU_STACK).p_offset = stackPastTheEnd.size() + 1;
    std::string noteCut = fixtureBytes();
    programHeader(noteCut, PT_NOTE).p_filesz = noteCut.size();
    const Segment code = segment(PT_LOAD, 0, 0, 0x200, 0x200);
    const struct {
        const char* what;
        std::string module;
        const char* refusal; // a piece of the refusal; nullptr: not refused
    } cases[] = {
        {"a loadable segment of no bytes a page past the end", zeroSizeSegmentPastTheEnd(),
         "not a whole library: a segment reaches past the end of the file (120 bytes)"},
        {"the same with a dynamic section", zeroSizeSegmentPastTheEndWithDynamicSection(), kPastTheEnd},
        {"a loadable segment of no bytes one byte past the end",
         elfModule({code, segment(PT_LOAD, 0x1001, 0x1001, 0, 0x10)}, 0x1000), kPastTheEnd},
        {"a loadable segment of no bytes right at the end, at a page's start (nothing of it is mapped)",
         elfModule({code, segment(PT_LOAD, 0x1000, 0x1000, 0, 0x10)}, 0x1000), nullptr},
        {"a loadable segment whose last byte is the file's last", elfModule({code}, 0x200), nullptr},
        {"a loadable segment one byte longer than the file", elfModule({code}, 0x1FF), kPastTheEnd},
        {"a real library whose stack segment of no bytes lies past its end", stackPastTheEnd, kPastTheEnd},
        {"a real library whose note segment reaches past its end", noteCut, kPastTheEnd},
        {"a dynamic section of no bytes past the end",
         elfModule({code, segment(PT_DYNAMIC, 0x5000, 0x100, 0, 0x10)}, 0x200), kPastTheEnd},
        {"a segment whose end wraps around in the file",
         elfModule({code, segment(PT_LOAD, kHuge - 7, kHuge - 7, 16, 16)}, 0x200), kPastTheEnd},
        // Offset 0 and address 0xff0 in the same page: mapped, it takes two pages of a file of one.
        {"a segment whose offset and address differ within a page",
         elfModule({segment(PT_LOAD, 0, 0xFF0, 0x100, 0x100)}, 0x100), "differ within a page"},
        {"a segment whose memory wraps around the address space",
         elfModule({code, segment(PT_LOAD, 0x100, kHuge - 0xEFF, 0x10, 0x2000)}, 0x200), "address space"},
        {"a segment of an endless memory size",
         elfModule({code, segment(PT_LOAD, 0x100, 0x100, 0x10, kHuge)}, 0x200), "address space"},
        {"overlapping loadable segments within the file, out of order",
         elfModule({segment(PT_LOAD, 0x100, 0x1100, 0x100, 0x100), code}, 0x200), nullptr},
        {"alignments of zero, not a power of two and of half the address space",
         elfModule({[&] {
                        Segment s = code;
                        s.p_align = 0;
                        return s;
                    }(),
                    [] {
                        Segment s = segment(PT_LOAD, 0x100, 0x1100, 0x10, 0x10);
                        s.p_align = 0x3000;
                        return s;
                    }(),
                    [] {
                        Segment s = segment(PT_LOAD, 0x100, 0x2100, 0x10, 0x10);
                        s.p_align = std::uint64_t(1) << 63;
                        return s;
                    }()},
                   0x200),
         nullptr},
        {"program headers past the end",
         elfModule({code}, 0x200, [](Header& h) { h.e_phoff = 0x200 - sizeof(Segment) + 1; }),
         "its program headers reach past the end"},
        {"program headers whose end wraps around",
         elfModule({code}, 0x200, [](Header& h) { h.e_phoff = kHuge - 8; }), "its program headers reach"},
        {"program headers of another size", elfModule({code}, 0x200, [](Header& h) { h.e_phentsize = 32; }),
         "its program headers reach"},
        {"section headers far past the end",
         elfModule({code}, 0x200,
                   [](Header& h) {
                       h.e_shoff = 0x100;
                       h.e_shentsize = sizeof(ElfW(Shdr));
                       h.e_shnum = 0xFFFF;
                   }),
         "its section headers reach"},
        {"no ELF file", std::string(0x200, 'x'), nullptr},
        {"an ELF file of the other class",
         elfModule({segment(PT_LOAD, 0x5000, 0x5000, 0x10, 0x10)}, 0x200,
                   [](Header& h) { h.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS32 : ELFCLASS64; }),
         nullptr},
    };
    for (const auto& c : cases) {
        TempTree t;
        const std::string path = put(t, "lib.so", c.module);
        const std::string refusal = libraryRefusal(path);
        if (!c.refusal) {
            EXPECT_EQ(refusal, "") << c.what;
            continue;
        }
        EXPECT_EQ(refusal.rfind(path + ": refused: not a ", 0), 0u) << c.what << ": " << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.what << ": " << refusal;
    }
    EXPECT_EQ(zeroSizeSegmentPastTheEnd().size(), sizeof(Header) + sizeof(Segment));
}

} // namespace
