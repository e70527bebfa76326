// The four entry points of the splitter library. Nothing else is exported, and no C++ exception
// leaves through them.
#include "splitter/ClassRegistration.h"
#include "splitter/ServerLifetime.h"
#include "splitter/SplitterClassFactory.h"
#include "splitter/VexdalInterfaces.h"

using namespace vexdal;

extern "C" VEXDAL_EXPORT HResult DllGetClassObject(const Guid* classId, const Guid* iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!classId || !iid) return E_POINTER;
    if (*classId != CLSID_Splitter) return CLASS_E_CLASSNOTAVAILABLE;
    SplitterClassFactory* factory = SplitterClassFactory::create();
    if (!factory) return E_OUTOFMEMORY;
    const HResult hr = factory->queryInterface(*iid, out);
    factory->release();
    return hr;
}

extern "C" VEXDAL_EXPORT HResult DllCanUnloadNow() {
    return serverCanUnload() ? S_OK : S_FALSE;
}

extern "C" VEXDAL_EXPORT HResult DllRegisterServer() {
    return registerSplitterClass();
}

extern "C" VEXDAL_EXPORT HResult DllUnregisterServer() {
    return unregisterSplitterClass();
}
