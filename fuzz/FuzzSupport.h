#pragma once
// What the fuzz targets share: the input read in pieces, a scratch folder for the readers that
// take a path, and the check that turns a broken property into a finding.
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/text/Utf8Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// A property that does not hold ends the run; libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace fuzz {

// Reports and logs are written as the program writes them, from the first input on.
[[maybe_unused]] inline const bool reportingInstalled = (installReporting(), true);

// The input in pieces: single bytes and numbers from the front, texts split at kSeparator.
// Whatever runs out gives 0 or "".
class Input {
public:
    static constexpr char kSeparator = '\x1F'; // the unit separator: rare in what the parsers read

    Input(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (m_rest.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return b;
    }
    // Eight bytes, little-endian.
    std::uint64_t number() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return v;
    }
    // The text up to the next separator (which is dropped).
    std::string_view text() {
        const std::size_t end = m_rest.find(kSeparator);
        const std::string_view t = m_rest.substr(0, end);
        m_rest.remove_prefix(end == std::string_view::npos ? m_rest.size() : end + 1);
        return t;
    }
    // Every text left.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        while (!m_rest.empty())
            out.emplace_back(text());
        return out;
    }
    std::string_view rest() {
        const std::string_view r = m_rest;
        m_rest = {};
        return r;
    }
    bool empty() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// A folder of this process for the files a target writes, made at the first call and removed at
// exit; logs and error reports go there too. In memory when /dev/shm can be had.
inline const std::string& scratchFolder() {
    // Never destroyed: the exit handler that removes the folder runs after static destructors.
    static const std::string* folder = [] {
        std::string pattern =
            ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/quolmar-fuzz-XXXXXX" : "/tmp/quolmar-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* path = new std::string(pattern + "/");
        DataFolders f;
        f.appPath = f.configPath = f.dataPath = *path;
        f.iniFile = *path + "Quolmar.ini";
        setDataFolders(f);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return path;
    }();
    return *folder;
}

// Writes the bytes to the scratch file of that name and gives its path.
inline std::string scratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = scratchFolder() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
    return path;
}

// True when the text is valid UTF-8 throughout.
inline bool validUtf8(std::string_view text) {
    return isValidUtf8(text);
}

} // namespace fuzz
