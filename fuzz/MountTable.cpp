// The mount table: any text parses; every mount point read is found again by both lookups, and a
// path is held by a mount whose point leads to it.
#include "FuzzSupport.h"

#include "foundation/files/FileOperations.h"
#include "foundation/files/MountTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const MountTable table = MountTable::parse(in.text());
    const std::string path(in.text());

    std::size_t checked = 0;
    for (const MountEntry& e : table.entries()) {
        if (e.mountPoint.empty() || e.mountPoint[0] != '/' || ++checked > 32) continue;
        const std::string point = stripTrailingSlash(e.mountPoint);
        const MountEntry* at = table.atMountPoint(e.mountPoint);
        FUZZ_CHECK(at != nullptr && stripTrailingSlash(at->mountPoint) == point);
        const MountEntry* held = table.holding(e.mountPoint);
        FUZZ_CHECK(held != nullptr && stripTrailingSlash(held->mountPoint) == point);
        FUZZ_CHECK(table.byId(e.mountId) != nullptr);
    }
    if (const MountEntry* held = table.holding(path)) {
        const std::string point = stripTrailingSlash(held->mountPoint);
        FUZZ_CHECK(point == "/" || path.starts_with(point));
    }
    (void)unescapeMountField(path);
    (void)isPseudoFileSystem(path);
    return 0;
}
