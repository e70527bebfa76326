// File-type relations: any aliases and subclasses text reads. A type's list of ancestors starts
// with the type its alias names, holds each type once and ends, loops in the parents included.
#include "FuzzSupport.h"

#include "foundation/desktop/MimeTypeRelations.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    MimeTypeRelations relations;
    relations.addAliases(in.text());
    relations.addSubclasses(in.text());
    for (const std::string& type : in.texts()) {
        const std::vector<std::string> types = relations.withAncestors(type);
        FUZZ_CHECK(!types.empty() && types.front() == relations.canonical(type));
        FUZZ_CHECK(std::set<std::string>(types.begin(), types.end()).size() == types.size());
    }
    return 0;
}
