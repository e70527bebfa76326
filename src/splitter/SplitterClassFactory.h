#pragma once
// The class factory of the splitter control, handed out by DllGetClassObject.
#include "splitter/VexdalInterfaces.h"

#include <atomic>

namespace vexdal {

class SplitterClassFactory final : public IClassFactory {
public:
    // A new factory with one reference, or nullptr when memory ran out.
    static SplitterClassFactory* create() noexcept;

    HResult queryInterface(const Guid& iid, void** out) noexcept override;
    std::uint32_t addRef() noexcept override;
    std::uint32_t release() noexcept override;

    HResult createInstance(IUnknown* outer, const Guid& iid, void** out) noexcept override;
    HResult lockServer(bool lock) noexcept override;

private:
    SplitterClassFactory();
    ~SplitterClassFactory();

    std::atomic<std::uint32_t> m_refs{1};
};

} // namespace vexdal
