#pragma once
// Creates COM-style objects the way the program's manifest says: the class is looked up by ProgID
// or class id, the named file is loaded from the program folder only (never through a library
// search path), its DllGetClassObject gives the class factory, and the factory makes the object.
// GUI thread only.
#include "splitter/VexdalInterfaces.h"

#include <QByteArray>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ComActivation {
public:
    // One comClass of the manifest, with the file it lives in and that file's type library.
    struct ClassEntry {
        std::string file; // a plain file name inside the module folder
        vexdal::Guid classId;
        std::string progId;
        std::string threadingModel;
        vexdal::Guid typeLibId;
        std::string typeLibVersion; // "1.2"; empty when the file names no type library
    };

    // Results beyond the interface header's: the named file cannot be loaded, or lacks the entry.
    static constexpr vexdal::HResult kModuleNotFound = vexdal::makeResult(0x8007007E);
    static constexpr vexdal::HResult kEntryPointNotFound = vexdal::makeResult(0x8007007F);

    // The program's own context: the manifest embedded in the program, modules from the folder of
    // the running executable.
    static ComActivation& instance();

    // A context over the given manifest text. A manifest that cannot be read leaves no classes and
    // says why in manifestError().
    explicit ComActivation(const QByteArray& manifestXml);

    // Reads the side-by-side form: <assembly><file name=..><comClass clsid progid threadingModel
    // tlbid/><typelib tlbid version/></file></assembly>. false and error set when it is malformed.
    static bool parseManifest(const QByteArray& xml, std::vector<ClassEntry>& classes, std::string& error);

    // The folder modules are loaded from; absolute, "/" at the end. Tests point it at the build folder.
    void setModuleFolder(const std::string& folder);

    const std::vector<ClassEntry>& classes() const { return m_classes; }
    const std::string& manifestError() const { return m_manifestError; }
    const ClassEntry* findByProgId(std::string_view progId) const; // ProgIDs compare without case
    const ClassEntry* findByClassId(const vexdal::Guid& classId) const;

    // REGDB_E_CLASSNOTREG for a class the manifest does not name; kModuleNotFound,
    // kEntryPointNotFound when its file fails; otherwise what the library answers.
    vexdal::HResult getClassObject(const vexdal::Guid& classId, const vexdal::Guid& iid, void** out);
    vexdal::HResult createInstance(const vexdal::Guid& classId, const vexdal::Guid& iid, void** out);
    vexdal::HResult createInstance(std::string_view progId, const vexdal::Guid& iid, void** out);

    // Why the last call failed, for the error report; empty after a success.
    const std::string& lastError() const { return m_lastError; }

private:
    void* loadModule(const std::string& file);

    std::vector<ClassEntry> m_classes;
    std::string m_manifestError;
    std::string m_moduleFolder;
    std::string m_lastError;
    // Loaded modules by full path. They stay loaded for the process: widgets and meta-objects of a
    // library live as long as the window that holds them.
    std::map<std::string, void*> m_modules;
};
