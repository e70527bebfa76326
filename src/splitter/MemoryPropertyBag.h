/*
 * Reference-counted in-memory IPropertyBag with a linear search over a vector of name/value pairs.
 * create hands out the single reference the object starts with. read and write serve COM-style
 * callers with HResults, while entries, find, contains and clear give C++ code direct access. The
 * destructor is private, so only release can delete the object.
 */
#pragma once
// A property bag held in memory, for hosts that keep a control's saved state themselves.
// Keys keep the order of their first write; writing a key again replaces its value in place.
#include "splitter/ComPtr.h"
#include "splitter/RefCounted.h"
#include "splitter/VexdalInterfaces.h"

#include <string>
#include <utility>
#include <vector>

namespace vexdal {

class MemoryPropertyBag final : public RefCounted<IPropertyBag> {
public:
    using Entries = std::vector<std::pair<std::string, Variant>>;

    static ComPtr<MemoryPropertyBag> create(Entries entries = {}) {
        // adopt rather than the constructor: RefCounted starts at 1, and a plain ComPtr(T*) would
        // add a second reference that nothing releases.
        return ComPtr<MemoryPropertyBag>::adopt(new MemoryPropertyBag(std::move(entries)));
    }

    HResult queryInterface(const Guid& iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IPropertyBag) return E_NOINTERFACE;
        *out = static_cast<IPropertyBag*>(this);
        addRef();
        return S_OK;
    }

    HResult read(const char* name, Variant* value) noexcept override {
        if (!name || !value) return E_POINTER;
        for (const auto& [key, v] : m_entries)
            if (key == name) {
                try {
                    *value = v;
                } catch (...) {
                    return E_OUTOFMEMORY;
                }
                return S_OK;
            }
        // A missing key fails; Splitter's readKey treats any failure as absent and falls back to
        // the default.
        return E_INVALIDARG;
    }

    HResult write(const char* name, const Variant& value) noexcept override {
        if (!name) return E_POINTER;
        try {
            for (auto& [key, v] : m_entries)
                if (key == name) {
                    v = value;
                    return S_OK;
                }
            // The name is copied into a std::string, so the caller's buffer need not outlive the
            // call.
            m_entries.emplace_back(name, value);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    const Entries& entries() const { return m_entries; }
    // The returned pointer stays valid until a write appends a new key (the vector may reallocate)
    // or clear runs.
    const Variant* find(const std::string& name) const {
        for (const auto& e : m_entries)
            if (e.first == name) return &e.second;
        return nullptr;
    }
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    void clear() { m_entries.clear(); }

private:
    explicit MemoryPropertyBag(Entries entries) : m_entries(std::move(entries)) {}
    ~MemoryPropertyBag() override = default;

    Entries m_entries;
};

} // namespace vexdal
