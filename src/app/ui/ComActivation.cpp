/*
 * Implements manifest-driven COM activation. parseManifest turns the XML into ClassEntry records,
 * and instance() builds one shared context from the embedded manifest resource. A lookup by ProgID
 * or class id picks an entry; loadModule opens that entry's file from the module folder and caches
 * the handle. getClassObject then calls the file's DllGetClassObject, and createInstance uses it
 * to get a factory and then the object. m_lastError is cleared at the start of each getClassObject
 * and set at each failure.
 */
#include "app/ui/ComActivation.h"

#include "foundation/files/DataFolders.h"
#include "foundation/files/FileOperations.h"
#include "foundation/files/FolderNames.h"
#include "foundation/files/ProgramLibrary.h"
#include "splitter/ComPtr.h"

#include <QFile>
#include <QXmlStreamReader>
#include <cstdio>
#include <dlfcn.h>
#include <optional>

// The embedded manifest lives in a static library: its resource must be pulled in by name, and the
// macro only works outside a namespace.
static void initManifestResource() {
    // Must run before instance() opens the resource path.
    Q_INIT_RESOURCE(manifest);
}

namespace {

// A file the manifest names must be a plain name: no folder part, nothing that leaves the folder.
bool isPlainFileName(const std::string& name) {
    // An embedded NUL is rejected because c_str() would cut the name there and open a different
    // file.
    return !name.empty() && !isDotOrDotDot(name) && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string hex(vexdal::HResult hr) {
    char buf[16];
    // Prints eight upper-case hex digits, so 0x8007007E prints as "0x8007007E".
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
    return buf;
}

} // namespace

ComActivation& ComActivation::instance() {
    // A function-local static, so the manifest is read and parsed once, on the first call. A
    // resource that fails to open leaves empty text, which the parser rejects.
    static ComActivation context = [] {
        initManifestResource();
        QFile file(QStringLiteral(":/quolmar.manifest"));
        QByteArray xml;
        if (file.open(QIODevice::ReadOnly)) xml = file.readAll();
        return ComActivation(xml);
    }();
    return context;
}

ComActivation::ComActivation(const QByteArray& manifestXml) {
    // fail already empties the list; clearing it here keeps the no-classes rule for any false
    // return.
    if (!parseManifest(manifestXml, m_classes, m_manifestError)) m_classes.clear();
    setModuleFolder(executableFolder());
}

bool ComActivation::parseManifest(const QByteArray& xml, std::vector<ClassEntry>& classes,
                                  std::string& error) {
    classes.clear();
    error.clear();
    QXmlStreamReader reader(xml);
    std::string currentFile;
    bool inFile = false;
    std::size_t firstOfFile = 0;
    struct TypeLib {
        vexdal::Guid id;
        std::string version;
    };
    std::vector<TypeLib> typeLibs;

    // Every error reports the reader's current line and empties classes, so a partial list is
    // never returned.
    auto fail = [&](const std::string& why) {
        error = "manifest line " + std::to_string(reader.lineNumber()) + ": " + why;
        classes.clear();
        return false;
    };
    auto guidAttribute = [&](const char* name) -> std::optional<vexdal::Guid> {
        return vexdal::Guid::fromString(
            reader.attributes().value(QLatin1String(name)).toString().toStdString());
    };

    bool sawAssembly = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.name();
            // The first start element must be <assembly>; unknown elements after it are skipped.
            if (!sawAssembly) {
                if (name != QLatin1String("assembly")) return fail("the root element is not <assembly>");
                sawAssembly = true;
            } else if (name == QLatin1String("file")) {
                currentFile = reader.attributes().value(QLatin1String("name")).toString().toStdString();
                if (currentFile.empty()) return fail("<file> without a name");
                inFile = true;
                firstOfFile = classes.size();
                typeLibs.clear();
            } else if (name == QLatin1String("comClass")) {
                if (!inFile) return fail("<comClass> outside a <file>");
                auto clsid = guidAttribute("clsid");
                if (!clsid) return fail("<comClass> without a valid clsid");
                ClassEntry entry;
                entry.file = currentFile;
                entry.classId = *clsid;
                entry.progId = reader.attributes().value(QLatin1String("progid")).toString().toStdString();
                entry.threadingModel =
                    reader.attributes().value(QLatin1String("threadingModel")).toString().toStdString();
                // tlbid is optional, but a tlbid that is present must parse.
                if (reader.attributes().hasAttribute(QLatin1String("tlbid"))) {
                    auto tlbid = guidAttribute("tlbid");
                    if (!tlbid) return fail("<comClass> with a malformed tlbid");
                    entry.typeLibId = *tlbid;
                }
                classes.push_back(std::move(entry));
            } else if (name == QLatin1String("typelib")) {
                if (!inFile) return fail("<typelib> outside a <file>");
                auto tlbid = guidAttribute("tlbid");
                if (!tlbid) return fail("<typelib> without a valid tlbid");
                typeLibs.push_back(
                    {*tlbid, reader.attributes().value(QLatin1String("version")).toString().toStdString()});
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("file")) {
            // A class learns its type library's version from the typelib entry of its own file.
            for (std::size_t i = firstOfFile; i < classes.size(); ++i)
                for (const TypeLib& t : typeLibs)
                    if (t.id == classes[i].typeLibId) classes[i].typeLibVersion = t.version;
            inFile = false;
        }
    }
    // The loop also ends on a parse error, so the reader's error is checked after it.
    if (reader.hasError()) return fail(reader.errorString().toStdString());
    // Catches a document that had no start element at all.
    if (!sawAssembly) return fail("no <assembly>");
    return true;
}

void ComActivation::setModuleFolder(const std::string& folder) {
    m_moduleFolder = folder;
}

const ComActivation::ClassEntry* ComActivation::findByProgId(std::string_view progId) const {
    for (const ClassEntry& e : m_classes)
        if (!e.progId.empty() && vexdal::equalsNoCase(e.progId, progId)) return &e;
    return nullptr;
}

const ComActivation::ClassEntry* ComActivation::findByClassId(const vexdal::Guid& classId) const {
    for (const ClassEntry& e : m_classes)
        if (e.classId == classId) return &e;
    return nullptr;
}

void* ComActivation::loadModule(const std::string& file) {
    if (!isPlainFileName(file)) {
        m_lastError = "the manifest names \"" + file + "\", which is not a plain file name";
        return nullptr;
    }
    // Relative folders are refused, so a module is never resolved against the current directory.
    if (m_moduleFolder.empty() || m_moduleFolder.front() != '/') {
        m_lastError = "the program folder is unknown (\"" + m_moduleFolder + "\")";
        return nullptr;
    }
    // A path with a "/" in it is opened as it stands: the loader searches no library path.
    const std::string path = joinPath(m_moduleFolder, file);
    // Each path is opened once, and later lookups reuse the cached handle. A failed open is not
    // cached, so the next call tries again.
    if (auto it = m_modules.find(path); it != m_modules.end()) return it->second;
    const ProgramLibrary library = openProgramLibrary(path);
    if (!library.handle) {
        m_lastError = library.error;
        return nullptr;
    }
    m_modules.emplace(path, library.handle);
    return library.handle;
}

vexdal::HResult ComActivation::getClassObject(const vexdal::Guid& classId, const vexdal::Guid& iid,
                                              void** out) {
    // *out is nulled before any lookup, so every failure leaves the caller a null pointer.
    if (!out) return vexdal::E_POINTER;
    *out = nullptr;
    m_lastError.clear();
    const ClassEntry* entry = findByClassId(classId);
    if (!entry) {
        // The manifest error is appended because a failed parse leaves no classes at all.
        m_lastError = "class " + classId.toString() + " is not in the manifest" +
                      (m_manifestError.empty() ? "" : " (" + m_manifestError + ")");
        return vexdal::REGDB_E_CLASSNOTREG;
    }
    void* module = loadModule(entry->file);
    if (!module) return kModuleNotFound;
    auto entryPoint = reinterpret_cast<DllGetClassObjectFunction>(::dlsym(module, "DllGetClassObject"));
    if (!entryPoint) {
        m_lastError = entry->file + " has no DllGetClassObject";
        return kEntryPointNotFound;
    }
    // The entry point gets the addresses of the class and interface ids and fills out itself.
    const vexdal::HResult hr = entryPoint(&classId, &iid, out);
    if (vexdal::failed(hr))
        m_lastError =
            entry->file + ": DllGetClassObject for " + classId.toString() + " failed with " + hex(hr);
    return hr;
}

vexdal::HResult ComActivation::createInstance(const vexdal::Guid& classId, const vexdal::Guid& iid,
                                              void** out) {
    if (!out) return vexdal::E_POINTER;
    *out = nullptr;
    vexdal::ComPtr<vexdal::IClassFactory> factory;
    // Asks the class object for IClassFactory; when this fails, getClassObject's error text
    // stands.
    vexdal::HResult hr = getClassObject(classId, vexdal::IID_IClassFactory, factory.putVoid());
    if (vexdal::failed(hr)) return hr;
    // No outer object is passed, so the instance is not aggregated.
    hr = factory->createInstance(nullptr, iid, out);
    if (vexdal::failed(hr)) m_lastError = "creating " + classId.toString() + " failed with " + hex(hr);
    return hr;
}

vexdal::HResult ComActivation::createInstance(std::string_view progId, const vexdal::Guid& iid, void** out) {
    if (!out) return vexdal::E_POINTER;
    *out = nullptr;
    const ClassEntry* entry = findByProgId(progId);
    if (!entry) {
        m_lastError = "\"" + std::string(progId) + "\" is not in the manifest" +
                      (m_manifestError.empty() ? "" : " (" + m_manifestError + ")");
        return vexdal::REGDB_E_CLASSNOTREG;
    }
    // Delegates after the case-insensitive lookup, so both overloads share the factory path and
    // its error texts.
    return createInstance(entry->classId, iid, out);
}
