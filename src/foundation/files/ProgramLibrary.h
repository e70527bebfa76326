#pragma once
// Opens the program's own libraries (the window library, the preview modules, the splitter
// control) from the program's folder. The program often runs as root, so a library is opened only
// when no user but root and the one running the program could have put it there or changed it,
// and only when the file is whole: the loader maps a file without reading it, and a mapped page
// past the end of a cut-off file ends the process (SIGBUS) the first time it is touched.
//
//   ProgramLibrary window = openProgramLibrary(folder + "libquolmar_window.so");
//   if (!window.handle) std::cerr << window.error << "\n";
#include <cstdint>
#include <string>

struct ProgramLibrary {
    void* handle = nullptr; // dlopen's, bound at once and kept by this module; nullptr when not opened
    std::string error;      // why not: one line that starts with the file's path
};

// Checks the file (libraryRefusal), then opens it with RTLD_NOW | RTLD_LOCAL. A library is never
// closed: its code runs until the process ends.
ProgramLibrary openProgramLibrary(const std::string& path);

// Why the file may not be loaded, one line that starts with the path; "" when it may. Refused:
// - a file that cannot be reached, or is not a regular file;
// - an entry on the way to it (the file, every folder from "/" down, every symbolic link met) that
//   belongs to neither root nor the effective user;
// - the file or a folder on the way that others can write: by every user, or by a group other than
//   the owner's own (a group of that name, the owner's primary group, with no other member);
// - a file that is not whole (notWholeLibrary).
// A folder that others can write but that has the sticky bit (/tmp) is accepted: there nobody but
// the folder's owner can rename or remove an entry that is not theirs, and the entry below it must
// itself belong to root or the user. sshd's StrictModes refuses such folders too; this program
// accepts them, so that a copy of it in a folder of its own under /tmp runs, since the sticky bit
// gives the same protection to an entry that is root's or the user's.
std::string libraryRefusal(const std::string& path);

// Why the ELF file open on fd, of fileSize bytes, is not whole, one line; "" when it is. Not whole:
// the program or section header table or a segment (of any size) reaches past the end of the
// file. A loadable segment whose offset and address differ within a page, or whose addresses wrap
// around, is refused too: the loader maps whole pages, and only with these rules do the pages it
// maps of a segment all hold bytes of the file, so that nothing the loader or the library reads
// from them (the dynamic section, notes, the program headers, the code) lies past the end. A file
// too short for an ELF header, no ELF file or one of another class is left to the loader, which
// reads the header into memory and refuses them without mapping anything.
std::string notWholeLibrary(int fd, std::uint64_t fileSize);
