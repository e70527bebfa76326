#pragma once
// Runs the body of an interface method so that no C++ exception leaves the library: running out of
// memory becomes E_OUTOFMEMORY, anything else E_FAIL.
#include "splitter/VexdalInterfaces.h"

#include <new>

namespace vexdal {

template <class F> HResult guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace vexdal
