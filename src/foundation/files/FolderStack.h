#pragma once
// The open folders of a walk down a folder tree, the deepest last, kept without recursion so that
// depth is bounded by memory only. A level lists its folder's names when it is entered and hands
// them out one by one; entries made later are not seen.
//
// Descriptors: at most kMaxOpen stay open. The shallowest levels give theirs up; when the walk
// comes back to such a level, it is opened again through ".." of the level below, and only when
// that is still the same folder (device and inode).
#include "foundation/files/UniqueFd.h"

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

class FolderStack {
public:
    static constexpr std::size_t kMaxOpen = 64;

    FolderStack();

    // Enters a folder: takes over fd (open for reading; dev and ino are its own) and lists its
    // names. name is the folder's name in the level above, kept for the caller. Returns 0, or the
    // errno of a listing that failed: the level is entered all the same, with the names read.
    int push(int fd, std::string name, dev_t dev, ino_t ino);
    // Leaves the deepest level and closes its descriptor. The level above becomes the deepest and
    // is opened again when it had given up its descriptor: 0, or the errno why that failed
    // (ESTALE: ".." is another folder now); fd() is -1 then.
    int pop();
    // Leaves every level.
    void clear();

    bool empty() const { return m_depth == 0; }
    std::size_t depth() const { return m_depth; }
    // The deepest level's descriptor and name.
    int fd() const { return m_levels[m_depth - 1].fd.get(); }
    const std::string& name() const { return m_levels[m_depth - 1].name; }
    // The next name of the deepest level, with its type (a DT_ value; DT_UNKNOWN when the file
    // system does not tell); nullptr when every name was handed out. Never "." or "..". The text
    // stays valid until the next push or pop.
    const char* next(unsigned char& type);

    // Descriptors open now; for tests.
    std::size_t openDescriptors() const { return m_depth - m_firstOpen; }

private:
    struct Level {
        UniqueFd fd; // -1 while given up
        std::string name;
        dev_t dev = 0;
        ino_t ino = 0;
        std::string names; // per entry: its type byte, its name, a NUL
        std::size_t next = 0;
    };

    int list(Level& level);

    std::vector<Level> m_levels; // kept for reuse; the first m_depth are in use
    std::size_t m_depth = 0;
    std::size_t m_firstOpen = 0; // levels below this index have given up their descriptors
    std::vector<char> m_buffer;
};
