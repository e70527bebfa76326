/*
 * Tests how resolveDataFolders chooses the program, config and data folders from the program path,
 * an injected environment lookup and a writability probe. Each case feeds a small environment map
 * and fixes whether the program folder is writable, then checks the folders, each with a trailing
 * slash, the ini file inside the config folder, and the portable flag.
 */
#include "foundation/files/DataFolders.h"

#include <gtest/gtest.h>
#include <map>

namespace {
struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool programDirWritable;
    const char* config;
    const char* data;
    bool portable;
};

TEST(DataFolders, PortableXdgAndOverride) {
    // A writable program folder makes both folders the program folder; otherwise XDG paths apply,
    // and a relative XDG value is ignored.
    const Case cases[] = {
        {"portable", {{"HOME", "/home/u"}}, true, "/opt/q/", "/opt/q/", true},
        {"xdg defaults",
         {{"HOME", "/home/u"}},
         false,
         "/home/u/.config/quolmar/",
         "/home/u/.local/state/quolmar/",
         false},
        {"xdg set",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s/"}},
         false,
         "/c/quolmar/",
         "/s/quolmar/",
         false},
        {"relative xdg ignored",
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel"}},
         false,
         "/home/u/.config/quolmar/",
         "/home/u/.local/state/quolmar/",
         false},
        {"override wins",
         {{"HOME", "/home/u"}, {"QUOLMAR_HOME", "/tmp/x"}},
         true,
         "/tmp/x/",
         "/tmp/x/",
         false},
    };
    for (const auto& c : cases) {
        auto f = resolveDataFolders(
            "/opt/q",
            [&](const char* n) -> const char* {
                auto it = c.env.find(n);
                // A name missing from the map reads as unset, just as a null getenv result would.
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            [&](const std::string&) { return c.programDirWritable; });
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.appPath, "/opt/q/");
        EXPECT_EQ(f.configPath, c.config);
        EXPECT_EQ(f.dataPath, c.data);
        EXPECT_EQ(f.iniFile, std::string(c.config) + "Quolmar.ini");
        EXPECT_EQ(f.portable, c.portable);
    }
}
} // namespace
