#pragma once
// The class factory of the splitter control, handed out by DllGetClassObject.
#include "splitter/RefCounted.h"
#include "splitter/VexdalInterfaces.h"

namespace vexdal {

class SplitterClassFactory final : public RefCounted<IClassFactory> {
public:
    // A new factory with one reference, or nullptr when memory ran out.
    static SplitterClassFactory* create() noexcept;

    HResult queryInterface(const Guid& iid, void** out) noexcept override;

    HResult createInstance(IUnknown* outer, const Guid& iid, void** out) noexcept override;
    HResult lockServer(bool lock) noexcept override;

private:
    SplitterClassFactory();
    ~SplitterClassFactory() override;
};

} // namespace vexdal
