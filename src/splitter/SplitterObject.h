#pragma once
// The COM-style object behind one splitter control: the dispatch interface `_Splitter`, the
// connection point of `__Splitter`, persistence through a property bag and the host's site.
//
// Ownership: the object and its Splitter widget are separate. While the widget has no Qt parent,
// the object's references own it and the last release deletes it (deleteLater). Once the host puts
// the widget into a window, the window owns it; if the window destroys it first, the object stays
// valid but every call answers RPC_E_DISCONNECTED.
#include "splitter/ComPtr.h"
#include "splitter/EventConnectionPoint.h"
#include "splitter/VexdalInterfaces.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>

namespace vexdal {

class Splitter;

class SplitterObject final : public IDispatch,
                             public IConnectionPointContainer,
                             public IPersistPropertyBag,
                             public IObjectWithSite {
public:
    // Creates a control and hands out its interface iid. Needs a QApplication and must run on its
    // thread: E_UNEXPECTED without one, RPC_E_WRONG_THREAD on another thread.
    static HResult create(const Guid& iid, void** out) noexcept;

    HResult queryInterface(const Guid& iid, void** out) noexcept override;
    std::uint32_t addRef() noexcept override;
    std::uint32_t release() noexcept override;

    HResult getIdOfName(const char* name, DispId* id) noexcept override;
    HResult invoke(DispId id, InvokeKind kind, Variant* args, std::size_t argCount,
                   Variant* result) noexcept override;

    HResult findConnectionPoint(const Guid& iid, IConnectionPoint** out) noexcept override;

    HResult getClassId(Guid* classId) noexcept override;
    HResult initNew() noexcept override;
    HResult load(IPropertyBag* bag) noexcept override;
    HResult save(IPropertyBag* bag) noexcept override;

    HResult setSite(IUnknown* site) noexcept override;
    HResult getSite(const Guid& iid, void** out) noexcept override;

private:
    SplitterObject();
    ~SplitterObject();
    IUnknown* identity() { return static_cast<IDispatch*>(this); }

    void refreshUserMode();
    void onBeforeSplit(float& x, float& y, bool& cancel);
    void onAfterResize();
    void onPropertyChanged(int dispId);

    std::atomic<std::uint32_t> m_refs{1};
    QPointer<Splitter> m_control;
    EventConnectionPoint m_events;
    ComPtr<IUnknown> m_site;
    ComPtr<IControlSite> m_controlSite;
    QMetaObject::Connection m_connections[3];
};

} // namespace vexdal
