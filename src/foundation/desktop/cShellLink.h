#pragma once
// A link to a program kept as a desktop entry file of type Application: the target and its
// arguments are the entry's Exec line (quoted by the desktop entry rules, "%" written as "%%"),
// the working folder its Path, the description its Comment, the icon file its Icon. What the
// desktop has no key for keeps a key of ours: X-Quolmar-IconIndex, X-Quolmar-DisplayMode,
// X-Quolmar-HotKey. Keys the members do not know are kept as they were read. No length limits.
//
// Members that cannot do their work throw NumberedError (number = errno); the link's icon as a
// picture comes from shellLinkIcon() of the window layer.
#include "foundation/desktop/DesktopEntry.h"

#include <string>
#include <vector>

class cShellLink {
public:
    std::string TargetFile() const;
    void setTargetFile(const std::string& path);
    std::string WorkingDirectory() const;
    void setWorkingDirectory(const std::string& path);
    std::string Description() const;
    void setDescription(const std::string& text);
    // The arguments as one text: separated by blanks, an argument with blanks or other reserved
    // characters in double quotes (backslash before " ` $ \ inside). Setting a text with an
    // unclosed quote throws (EINVAL) and changes nothing.
    std::string Arguments() const;
    void setArguments(const std::string& text);
    int DisplayMode() const;
    void setDisplayMode(int mode);
    int HotKey() const;
    void setHotKey(int key);
    std::string IconFile() const;
    void setIconFile(const std::string& file);
    int IconIndex() const;
    void setIconIndex(int index);

    // Writes the link to the file, atomically (the old file stays whole until the new one is
    // complete). Type=Application is set, and Name (the file name without ".desktop") when the
    // link has none. A failure throws with the text ending in " - " and the error number.
    void Save(const std::string& fileName);
    // Loads the link file (a failure throws) and tells whether its target exists: an absolute
    // target as a file, a bare program name in PATH. flags, owner and timeout are the caller's
    // old resolve options; nothing here asks the user, so they change nothing.
    bool Resolve(const std::string& fileName, int flags = 0, long owner = 0, int timeoutMs = 0);

    const DesktopEntry& entry() const { return m_entry; }

private:
    std::vector<std::string> execArguments() const;
    void setExec(const std::string& target, const std::vector<std::string>& arguments);
    int numberKey(const char* key) const;

    DesktopEntry m_entry;
};
