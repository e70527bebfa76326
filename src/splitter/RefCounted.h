#pragma once
// The reference count of a COM-style object with one interface: starts at 1 (the creator's
// reference) and deletes the object when the last reference goes.
#include "splitter/VexdalInterfaces.h"

#include <atomic>
#include <cstdint>

namespace vexdal {

template <class Interface> class RefCounted : public Interface {
public:
    std::uint32_t addRef() noexcept override { return ++m_refs; }
    std::uint32_t release() noexcept override {
        const std::uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<std::uint32_t> m_refs{1};
};

} // namespace vexdal
