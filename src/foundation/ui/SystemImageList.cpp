/*
 * Gives each MIME type met an index into m_entries, with slot 0 kept for no known type, and
 * m_byMime maps the type name to its index so a type seen again reuses it. File names resolve by
 * glob matching on their last path component; keys that read as whole numbers pass straight
 * through as indices. Icons load lazily in iconOf and stay cached in the entry.
 */
#include "foundation/ui/SystemImageList.h"

#include "foundation/files/FileOperations.h"

#include <charconv>

namespace {

// The whole key must parse: "12" gives 12, while "12a" and "" do not read as numbers; a leading
// minus is accepted, and iconOf gives a null icon for such an index.
bool readsAsNumber(const std::string& key, int& value) {
    if (key.empty()) return false;
    const char* end = key.data() + key.size();
    auto [p, ec] = std::from_chars(key.data(), end, value);
    return ec == std::errc() && p == end;
}

QIcon themeIcon(const QMimeType& type) {
    QIcon icon;
    if (type.isValid()) {
        icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    }
    // The first non-null theme icon wins: the type's own, its generic one, then three fixed
    // fallbacks in order.
    for (const char* name : {"application-octet-stream", "unknown", "text-x-generic"}) {
        if (!icon.isNull()) break;
        icon = QIcon::fromTheme(QString::fromLatin1(name));
    }
    return icon;
}

} // namespace

SystemImageList::SystemImageList() {
    startOver();
}

// Slot 0 is pushed back at once, so kUnknownType is always a valid index after this.
bool SystemImageList::startOver() {
    forgetTypes();
    m_entries.push_back(Entry{}); // kUnknownType
    return true;
}

void SystemImageList::forgetTypes() {
    m_entries.clear();
    m_byMime.clear();
}

int SystemImageList::indexOfMime(const QMimeType& type) {
    const std::string name = type.name().toStdString();
    auto it = m_byMime.find(name);
    if (it != m_byMime.end()) return it->second;
    Entry e;
    e.mime = type.name();
    e.typeName = type.comment().toStdString();
    m_entries.push_back(std::move(e));
    const int index = static_cast<int>(m_entries.size()) - 1;
    m_byMime.emplace(name, index);
    return index;
}

int SystemImageList::indexOfFileName(std::string_view name, std::string* typeName) {
    // forgetTypes alone leaves the list empty; slot 0 is restored here before any type is added.
    if (m_entries.empty()) startOver();
    const std::string_view file = lastPathComponent(name);
    // Glob patterns on the name only; the database is never asked to look at the file itself.
    const QList<QMimeType> types =
        m_db.mimeTypesForFileName(QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size())));
    // Only the first matching type counts; no match or an invalid one gives slot 0, whose type
    // name is empty.
    const int index = types.isEmpty() || !types.first().isValid() ? kUnknownType : indexOfMime(types.first());
    if (typeName) *typeName = m_entries[static_cast<std::size_t>(index)].typeName;
    return index;
}

int SystemImageList::iconIndex(const std::string& key, bool /*fileExists*/, std::string* typeName) {
    int number = 0;
    if (readsAsNumber(key, number)) {
        if (typeName) typeName->clear();
        return number;
    }
    return indexOfFileName(key, typeName);
}

std::string SystemImageList::typeName(std::string_view fileName) {
    std::string name;
    indexOfFileName(fileName, &name);
    return name;
}

QIcon SystemImageList::iconOf(int index) {
    // Indices never given out, negative ones included, give a null icon.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return {};
    Entry& e = m_entries[static_cast<std::size_t>(index)];
    // Marked loaded even when the theme yields a null icon, so a missing icon is not looked up
    // again.
    if (!e.iconLoaded) {
        e.iconLoaded = true;
        e.icon = themeIcon(e.mime.isEmpty() ? QMimeType() : m_db.mimeTypeForName(e.mime));
    }
    return e.icon;
}

QIcon SystemImageList::iconOf(const std::string& key) {
    return iconOf(iconIndex(key, false));
}
