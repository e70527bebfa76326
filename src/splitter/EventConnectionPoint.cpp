#include "splitter/EventConnectionPoint.h"

#include "splitter/ComGuard.h"

namespace vexdal {

HResult EventConnectionPoint::queryInterface(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
    *out = static_cast<IConnectionPoint*>(this);
    addRef();
    return S_OK;
}

HResult EventConnectionPoint::getConnectionInterface(Guid* iid) noexcept {
    if (!iid) return E_POINTER;
    *iid = IID_SplitterEvents;
    return S_OK;
}

HResult EventConnectionPoint::advise(IUnknown* sink, std::uint32_t* cookie) noexcept {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    return guarded([&] {
        ComPtr<IDispatch> events;
        if (failed(sink->queryInterface(IID_SplitterEvents, events.putVoid())) || !events)
            return CONNECT_E_CANNOTCONNECT;
        m_sinks.emplace_back(++m_lastCookie, std::move(events));
        *cookie = m_lastCookie;
        return S_OK;
    });
}

HResult EventConnectionPoint::unadvise(std::uint32_t cookie) noexcept {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it)
        if (it->first == cookie) {
            // Released after leaving the list: the sink's destructor may call back into us.
            ComPtr<IDispatch> gone = std::move(it->second);
            m_sinks.erase(it);
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

void EventConnectionPoint::fire(DispId event, Variant* args, std::size_t argCount) noexcept {
    try {
        // A sink may unadvise itself or others while it runs: call a snapshot.
        const auto sinks = m_sinks;
        for (const auto& [cookie, sink] : sinks)
            sink->invoke(event, InvokeKind::Method, args, argCount, nullptr);
    } catch (...) {
        // Out of memory for the snapshot: the event is lost, the control goes on.
    }
}

void EventConnectionPoint::clear() noexcept {
    auto sinks = std::move(m_sinks);
    m_sinks.clear();
}

} // namespace vexdal
