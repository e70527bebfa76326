#pragma once
// Helpers of the scan tests: a reader that injects failures and kinds into real listings, a pacer
// that requests a stop after some entries, a host that records its hooks, and tree look-ups.
#include "scan/Pacer.h"
#include "scan/ScanHost.h"
#include "scan/SerialDirectoryReader.h"
#include "scan/StopStatus.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Reads the real folders, but a folder named in failOpen (full path, "/" at the end) looks as if
// it could not be opened, and an entry named in kinds (full path) is described with that kind.
// beforeRoot runs just before a root is opened (a test changes the disk there).
class FaultyReader final : public DirectoryReader {
public:
    std::map<std::string, int> failOpen;
    std::map<std::string, EntryKind> kinds;
    std::function<void(const std::string& path)> beforeRoot;

    void openRoot(const std::string& path) override {
        if (beforeRoot) beforeRoot(path);
        m_inner.openRoot(path);
        push(path);
    }
    void openRootAt(int folderFd, const std::string& path) override {
        if (beforeRoot) beforeRoot(path);
        m_inner.openRootAt(folderFd, path);
        push(path);
    }
    void openChild(std::size_t index, const ListedEntry& entry, const std::string& path) override {
        m_inner.openChild(index, entry, path);
        push(path);
    }
    void close() override {
        m_inner.close();
        m_paths.pop_back();
        m_errors.pop_back();
    }
    std::size_t entryCount() const override { return m_errors.back() ? 0 : m_inner.entryCount(); }
    const ListedEntry* entry(std::size_t index) override {
        const ListedEntry* e = m_inner.entry(index);
        if (!e) return e;
        auto it = kinds.find(m_paths.back() + e->info.name);
        if (it == kinds.end()) return e;
        m_changed = *e;
        m_changed.info.kind = it->second;
        return &m_changed;
    }
    int error() const override { return m_errors.back() ? m_errors.back() : m_inner.error(); }
    HardlinkKey folderKey() override { return m_inner.folderKey(); }

private:
    void push(const std::string& path) {
        m_paths.push_back(path);
        auto it = failOpen.find(path);
        m_errors.push_back(it == failOpen.end() ? 0 : it->second);
    }

    SerialDirectoryReader m_inner;
    std::vector<std::string> m_paths;
    std::vector<int> m_errors;
    ListedEntry m_changed;
};

// Requests a stop at its k-th call.
class StopAfterPacer final : public Pacer {
public:
    explicit StopAfterPacer(int k) : m_k(k) {}
    void pace() override {
        if (++calls == m_k) stopStatus() = StopRequested;
    }
    int calls = 0;

private:
    int m_k;
};

// Writes each hook call as one line: "busy 1", "status /x/", "caption ..."; keeps the last status
// text, whether the figures were last said to be incomplete and the last run's notes.
class RecordingHost final : public ScanHost {
public:
    std::vector<std::string> calls;
    bool recordStatus = false;

    void setBusy(bool on) override { calls.push_back(std::string("busy ") + (on ? "1" : "0")); }
    void setStatusText(std::string_view text) override {
        if (recordStatus) calls.push_back("status " + std::string(text));
        lastStatus = text;
    }
    ScanRootEntry folderBoxAddOrSelect(const std::string& folder, int image, int selectedImage) override {
        calls.push_back("box " + folder + " " + std::to_string(image) + " " + std::to_string(selectedImage));
        return ScanHost::folderBoxAddOrSelect(folder, image, selectedImage);
    }
    void selectTreeRow(NodeId row) override { calls.push_back("select " + std::to_string(row)); }
    void fillFileList(const std::string& folder) override { calls.push_back("files " + folder); }
    void setTopListCaption(const std::string& caption) override { calls.push_back("caption " + caption); }
    std::string typeName(std::string_view name) override { return "type of " + std::string(name); }
    void setFiguresIncomplete(bool on) override { figuresIncomplete = on; }
    void setRunNotes(const RunNotes& notes) override { runNotes = notes; }

    std::string lastStatus;
    bool figuresIncomplete = false;
    RunNotes runNotes;
};

// The row reached from `from` by the names of a relative path ("a/b"); kNoNode when missing.
inline NodeId rowAt(const FolderTree& tree, NodeId from, const std::string& relative) {
    NodeId node = from;
    std::stringstream parts(relative);
    std::string name;
    while (std::getline(parts, name, '/')) {
        NodeId next = kNoNode;
        for (NodeId c : tree.children(node))
            if (tree.node(c).text == name) next = c;
        if (next == kNoNode) return kNoNode;
        node = next;
    }
    return node;
}

// Texts of a row's children in display order.
inline std::vector<std::string> childTexts(const FolderTree& tree, NodeId node) {
    std::vector<std::string> out;
    for (NodeId c : tree.children(node))
        out.push_back(tree.node(c).text);
    return out;
}

// The lines of a log without their date prefix ("date - text").
inline std::vector<std::string> logTexts(const std::string& log) {
    std::vector<std::string> out;
    std::stringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto dash = line.find(" - ");
        out.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
    }
    return out;
}
