// The checked loader's look at a library before the system's loader maps it: any bytes are
// refused with one line that says why, or every page the system's loader would map of them can be
// touched. The pages are mapped here as the loader maps them (a loadable segment from the page of
// its first byte in the file, as many pages as its bytes take from the page of its address on) and
// read: a page past the end of the file ends the run (SIGBUS). Nothing is ever loaded.
#include "FuzzSupport.h"

#include "foundation/files/ProgramLibrary.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>

namespace {

// The file in memory, written again for each input.
int libraryFile() {
    static const int fd = ::memfd_create("library", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    return fd;
}

// Maps the loadable segment's pages as the system's loader does and reads a byte of each.
void touchPages(int fd, const ElfW(Phdr) & segment) {
    const std::uint64_t pageMask = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) - 1;
    const std::uint64_t start = segment.p_vaddr & ~pageMask;
    const std::uint64_t end = (segment.p_vaddr + segment.p_filesz + pageMask) & ~pageMask;
    if (end <= start) return;
    const std::size_t length = end - start;
    void* pages =
        ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(segment.p_offset & ~pageMask));
    FUZZ_CHECK(pages != MAP_FAILED);
    unsigned sum = 0;
    for (std::size_t at = 0; at < length; at += pageMask + 1)
        sum += static_cast<const volatile unsigned char*>(pages)[at];
    ::munmap(pages, length);
    static_cast<void>(sum);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = libraryFile();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
    const std::string why = notWholeLibrary(fd, size);
    if (!why.empty()) {
        FUZZ_CHECK(why.starts_with("not a ") && why.find('\n') == std::string::npos);
        return 0;
    }
    ElfW(Ehdr) header{};
    if (size < sizeof header) return 0;
    std::memcpy(&header, data, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) || header.e_phnum == 0)
        return 0;
    FUZZ_CHECK(header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phoff <= size &&
               header.e_phnum <= (size - header.e_phoff) / sizeof(ElfW(Phdr)));
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        std::memcpy(&segment, data + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) touchPages(fd, segment);
    }
    return 0;
}
