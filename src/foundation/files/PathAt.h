#pragma once
// The folder that holds a path's last component, opened so that the component can be reached with
// the *at() calls however long the whole path is (a path beyond PATH_MAX is opened part by part).
#include <string>

class PathAt {
public:
    // Trailing "/" are ignored ("a/b/" names "b" in "a"); "/" itself names "." in "/". A bare name
    // is taken in the working folder. Intermediate symbolic links are followed as path lookup does.
    explicit PathAt(const std::string& path);
    ~PathAt();
    PathAt(const PathAt&) = delete;
    PathAt& operator=(const PathAt&) = delete;

    bool ok() const { return m_error == 0; }
    // errno of the failure: EINVAL for an empty path or one holding a NUL, else what open gave.
    int error() const { return m_error; }
    // The holding folder, opened with O_PATH (good for *at() calls and fstat, not for reading).
    int dirfd() const { return m_fd; }
    // The last component, never empty and without "/".
    const char* name() const { return m_name.c_str(); }
    const std::string& nameText() const { return m_name; }
    // The holding folder as text ("." for a bare name).
    const std::string& folder() const { return m_folder; }

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_name;
    std::string m_folder;
};

// Opens a folder path with O_PATH | O_DIRECTORY, part by part when it is longer than PATH_MAX.
// Returns the descriptor or -1 with errno set.
int openFolderPath(const std::string& folder);
// The same for a path relative to the open folder dirfd ("" is dirfd's folder itself).
int openFolderPathAt(int dirfd, const std::string& folder);

// Changes the mode of an open file or folder, also one opened with O_PATH. 0 or -1 with errno set.
int changeModeOfFd(int fd, unsigned mode);
