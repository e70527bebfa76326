#pragma once
// The limits of the parallel reader (ParallelDirectoryReader), kept apart so that its workers
// (ReaderWorkers) hold them without the reader's own header.
#include <cstddef>

// How far the workers may read ahead of the walk. An entry takes about 100 bytes while it waits.
// The folders ahead: the walk passes a few hundred small folders a millisecond, so the workers
// need that many ahead of it to go on while one of them lists a folder of thousands of entries
// (measured warm: 256 folders left a system folder's scan 4 % slower than 512, for 1.5 MB less at
// the peak; 1024 gained little more and held up to 2 MB more).
struct ReadAheadLimits {
    std::size_t listings = 512;      // folders read (or being read) that the walk has not entered
    std::size_t entries = 64 * 1024; // entries in those folders
    std::size_t descriptors = 256;   // descriptors kept open to open children from
    // A folder of more entries than splitEntries is described in pieces of pieceEntries while the
    // walk goes through it: several workers describe pieces at once, and only piecesAhead pieces
    // are held (at least 2). Twice the workers of most machines: a piece takes about 40 KB, and
    // more pieces ahead than the workers describe at once only hold memory (32 held more for a
    // folder of 18,000 entries, and were no faster).
    std::size_t splitEntries = 1024;
    std::size_t pieceEntries = 512;
    std::size_t piecesAhead = 16;
};
