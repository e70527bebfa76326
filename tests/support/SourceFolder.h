#pragma once
// Paths inside the checkout the tests were built from. The build names it (QUOLMAR_SOURCE_DIR): a
// compiler cache may name the sources by relative paths, so __FILE__ cannot tell.
#include <string>
#include <string_view>

// The checkout's path and "/" + relative ("run.sh", "lang/").
inline std::string sourcePath(std::string_view relative) {
    return std::string(QUOLMAR_SOURCE_DIR "/").append(relative);
}

// The program's five catalogues, "/" at the end.
inline std::string programCatalogueFolder() {
    return sourcePath("lang/");
}

// The tests' own small catalogues, "/" at the end.
inline std::string testCatalogueFolder() {
    return sourcePath("tests/support/lang/");
}
