#pragma once
// File icons and type names for the tree and the lists, from the shared MIME database by the file
// NAME only: a file is never opened or looked at (a FIFO would block, a network share is slow).
// Icons come from the icon theme. Each type gets an index when first met; index and icon are then
// kept for the life of the object, so a type is resolved once.
#include <QIcon>
#include <QMimeDatabase>
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SystemImageList {
public:
    // Index 0: a file of no known type.
    static constexpr int kUnknownType = 0;

    SystemImageList();

    // Starts over with an empty cache; always true.
    bool startOver();
    // Forgets every type met so far.
    void forgetTypes();
    void clear() { startOver(); }

    // The icon index of a key: a key that is a whole number is the index itself; otherwise the key
    // is a file name or path, and its last component decides the type. fileExists is accepted for
    // callers of the old interface and ignored: nothing is ever looked at but the name. typeName,
    // when given, receives the type's display name ("" for no known type).
    int iconIndex(const std::string& key, bool fileExists = false, std::string* typeName = nullptr);
    // The same for a bare file name, never read as a number.
    int indexOfFileName(std::string_view name, std::string* typeName = nullptr);
    // The display name of the type of a file name; "" when the name gives no known type.
    std::string typeName(std::string_view fileName);

    // The icon of an index at the icon size; a null icon for an index never given out.
    QIcon iconOf(int index);
    QIcon iconOf(const std::string& key);

private:
    struct Entry {
        QString mime;
        std::string typeName;
        QIcon icon;
        bool iconLoaded = false;
    };
    int indexOfMime(const QMimeType& type);

    QMimeDatabase m_db;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, int> m_byMime;
};
