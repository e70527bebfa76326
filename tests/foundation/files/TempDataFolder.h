/*
 * Points the program's data folders at a fresh temporary folder for the object's lifetime. The
 * constructor saves the current folders, creates a unique folder and sets the app, config and data
 * paths and the settings file there. The destructor restores the saved folders and then deletes
 * the folder with everything in it. Copying is deleted so that the restore and the removal happen
 * only once.
 */
#pragma once
// A fresh temporary folder that the program uses as its data folder while the object lives.
#include "foundation/settings/ProgramGlobals.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDataFolder {
public:
    TempDataFolder() : m_previous(dataFolders()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quolmar-err-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        m_path = std::string(made ? made : "/tmp") + "/";
        DataFolders f;
        f.appPath = f.configPath = f.dataPath = m_path;
        f.iniFile = m_path + "Quolmar.ini";
        setDataFolders(f);
    }
    ~TempDataFolder() {
        setDataFolders(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::string& path() const { return m_path; } // ends in "/"

    std::string read(const std::string& name) const {
        std::ifstream in(m_path + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    DataFolders m_previous;
    std::string m_path;
};
