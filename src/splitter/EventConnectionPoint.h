#pragma once
// The connection point of the event interface `__Splitter`: hosts advise their sinks here and the
// control fires BeforeSplit and AfterResize to every sink in the order they were advised.
// It lives inside its control object and shares that object's reference count.
#include "splitter/ComPtr.h"
#include "splitter/VexdalInterfaces.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vexdal {

class EventConnectionPoint final : public IConnectionPoint {
public:
    explicit EventConnectionPoint(IUnknown& owner) : m_owner(owner) {}
    EventConnectionPoint(const EventConnectionPoint&) = delete;
    EventConnectionPoint& operator=(const EventConnectionPoint&) = delete;
    ~EventConnectionPoint() = default;

    HResult queryInterface(const Guid& iid, void** out) noexcept override;
    std::uint32_t addRef() noexcept override { return m_owner.addRef(); }
    std::uint32_t release() noexcept override { return m_owner.release(); }

    HResult getConnectionInterface(Guid* iid) noexcept override;
    // CONNECT_E_CANNOTCONNECT when sink does not answer IID_SplitterEvents.
    HResult advise(IUnknown* sink, std::uint32_t* cookie) noexcept override;
    // CONNECT_E_NOCONNECTION for a cookie that is not (or no longer) advised.
    HResult unadvise(std::uint32_t cookie) noexcept override;

    // Calls every sink; by-ref args pass from one sink to the next. A failing sink is skipped.
    void fire(DispId event, Variant* args, std::size_t argCount) noexcept;
    // Lets go of every sink (the control is going away).
    void clear() noexcept;

private:
    IUnknown& m_owner;
    std::vector<std::pair<std::uint32_t, ComPtr<IDispatch>>> m_sinks;
    std::uint32_t m_lastCookie = 0;
};

} // namespace vexdal
