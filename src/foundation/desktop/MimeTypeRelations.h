#pragma once
// How the file types of the shared MIME database relate: the aliases (an old or second name of a
// type, "image/x-icon" for "image/vnd.microsoft.icon") and the types a type derives from
// ("text/x-csrc" from "text/plain"). Read from the "aliases" and "subclasses" files that the
// database keeps in the "mime" folder of each data folder ($XDG_DATA_HOME, then $XDG_DATA_DIRS).
#include <map>
#include <string>
#include <string_view>
#include <vector>

class MimeTypeRelations {
public:
    // The files of "mime" below each of these folders, the first folder first.
    static MimeTypeRelations load(const std::vector<std::string>& dataFolders);

    // Adds the lines of an "aliases" file ("alias type"); an alias already known keeps its type.
    void addAliases(std::string_view text);
    // Adds the lines of a "subclasses" file ("type parent"); a type's parents keep their order.
    void addSubclasses(std::string_view text);

    // The type an alias stands for; any other name as it is.
    std::string canonical(std::string_view type) const;
    // The type (its alias resolved) and every type it derives from, nearest first (breadth first),
    // each once. Only the parents the database names count: "text/x-foo" without one has none.
    std::vector<std::string> withAncestors(std::string_view type) const;

private:
    std::map<std::string, std::string, std::less<>> m_aliases;
    std::map<std::string, std::vector<std::string>, std::less<>> m_parents;
};
