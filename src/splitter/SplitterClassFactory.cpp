/*
 * Makes splitter objects for callers and takes server lock requests. Each factory counts as a live
 * object from its constructor to its destructor. createInstance hands the work to
 * SplitterObject::create.
 */
#include "splitter/SplitterClassFactory.h"

#include "splitter/ServerLifetime.h"
#include "splitter/SplitterObject.h"

#include <new>

namespace vexdal {

SplitterClassFactory* SplitterClassFactory::create() noexcept {
    return new (std::nothrow) SplitterClassFactory;
}

SplitterClassFactory::SplitterClassFactory() {
    liveObjectCreated();
}

SplitterClassFactory::~SplitterClassFactory() {
    liveObjectDestroyed();
}

HResult SplitterClassFactory::queryInterface(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    addRef();
    return S_OK;
}

HResult SplitterClassFactory::createInstance(IUnknown* outer, const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused. Because *out was cleared first, a caller gets nullptr with every
    // failing result.
    if (outer) return CLASS_E_NOAGGREGATION;
    return SplitterObject::create(iid, out);
}

HResult SplitterClassFactory::lockServer(bool lock) noexcept {
    if (lock)
        serverLock();
    else
        serverUnlock();
    return S_OK;
}

} // namespace vexdal
