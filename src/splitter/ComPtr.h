#pragma once
// Holds one reference to a COM-style object and releases it when it goes.
#include "splitter/VexdalInterfaces.h"

#include <utility>

namespace vexdal {

template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own.
    explicit ComPtr(T* p) : m_p(p) {
        if (m_p) m_p->addRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& other) {
        if (this != &other) ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }

    // Adopts a reference the caller already owns (the result of an out pointer).
    static ComPtr adopt(T* p) {
        ComPtr c;
        c.m_p = p;
        return c;
    }

    void reset() {
        if (m_p) std::exchange(m_p, nullptr)->release();
    }
    void swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out parameters: releases what is held and hands out the slot.
    T** put() {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // queryInterface on the held object; empty on failure.
    template <class U> ComPtr<U> as(const Guid& iid) const {
        ComPtr<U> result;
        if (m_p) m_p->queryInterface(iid, result.putVoid());
        return result;
    }

private:
    T* m_p = nullptr;
};

} // namespace vexdal
