/*
 * Exposes a Splitter widget through a dispatch interface. A constant table links each member's
 * name and dispatch id to the call kinds it accepts and to getter and setter thunks made from the
 * widget's accessors. invoke finds the entry by id, checks the call kind and the argument count,
 * and converts between Variant and the accessor's own type. The constructor creates the widget and
 * connects its three signals directly. BeforeSplit and AfterResize go to the event connection
 * point, and property changes go to the control site. Persistence calls go to the widget, and the
 * site's UserMode ambient is read again on setSite and load.
 */
#include "splitter/SplitterObject.h"

#include "splitter/ComGuard.h"
#include "splitter/ServerLifetime.h"
#include "splitter/Splitter.h"

#include <QApplication>
#include <QThread>
#include <iterator>
#include <optional>

namespace vexdal {
namespace {

// These are the InvokeKind values used as masks; invoke tests member->kinds & unsigned(kind), so a
// kind is accepted when its value shares bits with the member's mask.
constexpr unsigned kGet = unsigned(InvokeKind::PropertyGet);
constexpr unsigned kPut = unsigned(InvokeKind::PropertyPut);
constexpr unsigned kPutRef = unsigned(InvokeKind::PropertyPutRef);
constexpr unsigned kMethod = unsigned(InvokeKind::Method);

// A getter's value as the dispatch interface passes it.
Variant toVariant(bool v) {
    return v;
}
Variant toVariant(int v) {
    return std::int32_t(v);
}
// A colour with the top bit set comes out negative: 0x80000000 travels as -2147483648.
Variant toVariant(uint v) { // colours travel as their 32-bit pattern
    return std::int32_t(v);
}
Variant toVariant(float v) {
    return v;
}
Variant toVariant(short v) {
    return std::int16_t(v);
}
Variant toVariant(const QString& v) {
    return v.toStdString();
}
Variant toVariant(QWidget* w) {
    // An empty pane reads as an empty Variant, not as a handle that holds nullptr.
    return w ? Variant(WidgetHandle{w}) : Variant();
}

// The value a put hands over, in the setter's type; nullopt: DISP_E_TYPEMISMATCH.
template <class T> std::optional<T> fromVariant(const Variant& v);
template <> std::optional<bool> fromVariant(const Variant& v) {
    return variantToBool(v);
}
template <> std::optional<int> fromVariant(const Variant& v) {
    return variantToInt32(v);
}
template <> std::optional<uint> fromVariant(const Variant& v) {
    return variantToColor(v);
}
template <> std::optional<float> fromVariant(const Variant& v) {
    return variantToFloat(v);
}
template <> std::optional<short> fromVariant(const Variant& v) {
    return variantToInt16(v);
}

// The setter's parameter type T chooses the conversion. For example, setSplitterColorOuter(uint)
// goes through variantToColor. A value that fails to convert returns before the setter runs, so
// the control is left unchanged.
template <class T> HResult putValue(Splitter& c, void (Splitter::*set)(T), const Variant& value) {
    auto v = fromVariant<T>(value);
    if (!v) return DISP_E_TYPEMISMATCH;
    (c.*set)(*v);
    return S_OK;
}

// A pane takes a window or nothing; E_INVALIDARG when the control refuses the window.
HResult putValue(Splitter& c, bool (Splitter::*bind)(QWidget*), const Variant& value) {
    QWidget* control = nullptr;
    if (auto h = std::get_if<WidgetHandle>(&value))
        control = static_cast<QWidget*>(h->widget);
    else if (!std::holds_alternative<std::monostate>(value))
        return DISP_E_TYPEMISMATCH;
    return (c.*bind)(control) ? S_OK : E_INVALIDARG;
}

// Each table entry creates a plain function for one accessor, so kMembers needs no captures.
// Overload resolution sends setters that return void to the template putValue and the bool pane
// binders to the widget overload.
template <auto Get> Variant getter(Splitter& c) {
    return toVariant((c.*Get)());
}
template <auto Set> HResult setter(Splitter& c, const Variant& value) {
    return putValue(c, Set, value);
}

// get and put stay null where the member lacks that kind. The kinds mask, checked first in invoke,
// keeps a null pointer from being called.
struct Member {
    const char* name;
    DispId id;
    unsigned kinds; // the InvokeKind bits the member answers
    Variant (*get)(Splitter&) = nullptr;
    HResult (*put)(Splitter&, const Variant&) = nullptr;
};

// The members of `_Splitter` in the order of the interface.
namespace D = SplitterDispId;
using S = Splitter;
// getIdOfName scans this table by name and findMember scans it by id; both stop at the first
// match.
constexpr Member kMembers[] = {
    {"hWnd", D::hWnd, kGet, getter<&S::hWnd>},
    {"ControlFullDrag", D::ControlFullDrag, kGet | kPut, getter<&S::controlFullDrag>,
     setter<&S::setControlFullDrag>},
    {"SplitterOrientation", D::SplitterOrientation, kGet | kPut, getter<&S::splitterOrientation>,
     setter<&S::setSplitterOrientation>},
    {"ControlProportion", D::ControlProportion, kGet | kPut, getter<&S::controlProportion>,
     setter<&S::setControlProportion>},
    {"SplitterPosition", D::SplitterPosition, kGet | kPut, getter<&S::splitterPosition>,
     setter<&S::setSplitterPosition>},
    {"SplitterColorAussen", D::SplitterColorAussen, kGet | kPut, getter<&S::splitterColorOuter>,
     setter<&S::setSplitterColorOuter>},
    {"SplitterColorInnen", D::SplitterColorInnen, kGet | kPut, getter<&S::splitterColorInner>,
     setter<&S::setSplitterColorInner>},
    {"GripperColor1", D::GripperColor1, kGet | kPut, getter<&S::gripperColor1>, setter<&S::setGripperColor1>},
    {"GripperColor2", D::GripperColor2, kGet | kPut, getter<&S::gripperColor2>, setter<&S::setGripperColor2>},
    {"ControlKeepProportion", D::ControlKeepProportion, kGet | kPut, getter<&S::controlKeepProportion>,
     setter<&S::setControlKeepProportion>},
    {"SplitterSize", D::SplitterSize, kGet | kPut, getter<&S::splitterSize>, setter<&S::setSplitterSize>},
    {"Control1MaxSize", D::Control1MaxSize, kGet | kPut, getter<&S::control1MaxSize>,
     setter<&S::setControl1MaxSize>},
    {"Control2MaxSize", D::Control2MaxSize, kGet | kPut, getter<&S::control2MaxSize>,
     setter<&S::setControl2MaxSize>},
    {"Control1MinSize", D::Control1MinSize, kGet | kPut, getter<&S::control1MinSize>,
     setter<&S::setControl1MinSize>},
    {"Control2MinSize", D::Control2MinSize, kGet | kPut, getter<&S::control2MinSize>,
     setter<&S::setControl2MinSize>},
    {"Control1Visible", D::Control1Visible, kGet | kPut, getter<&S::control1Visible>,
     setter<&S::setControl1Visible>},
    {"Control2Visible", D::Control2Visible, kGet | kPut, getter<&S::control2Visible>,
     setter<&S::setControl2Visible>},
    {"SplitterShowBar", D::SplitterShowBar, kGet | kPut, getter<&S::splitterShowBar>,
     setter<&S::setSplitterShowBar>},
    {"SplitterShowGripper", D::SplitterShowGripper, kGet | kPut, getter<&S::splitterShowGripper>,
     setter<&S::setSplitterShowGripper>},
    {"Control1Name", D::Control1Name, kGet, getter<&S::control1Name>},
    {"Control2Name", D::Control2Name, kGet, getter<&S::control2Name>},
    {"Enabled", D::Enabled, kGet | kPut, getter<&S::controlEnabled>, setter<&S::setControlEnabled>},
    {"SwapControls", D::SwapControls, kGet | kPut, getter<&S::swapControls>, setter<&S::setSwapControls>},
    {"Control1", D::Control1, kGet | kPut | kPutRef, getter<&S::control1>, setter<&S::setPaneControl1>},
    {"Control2", D::Control2, kGet | kPut | kPutRef, getter<&S::control2>, setter<&S::setPaneControl2>},
    {"UserControl_Resize", D::UserControl_Resize, kMethod},
    {"ScaleMode", D::ScaleMode, kGet | kPut, getter<&S::scaleMode>, setter<&S::setScaleMode>},
};

// A null result makes invoke answer DISP_E_MEMBERNOTFOUND.
const Member* findMember(DispId id) {
    for (const Member& m : kMembers)
        if (m.id == id) return &m;
    return nullptr;
}

} // namespace

HResult SplitterObject::create(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
        // Widgets need a QApplication, not just a QCoreApplication, and they must be created on
        // the application's thread; both checks come before the object exists.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return E_UNEXPECTED; // no widgets yet
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return RPC_E_WRONG_THREAD;
        auto* object = new SplitterObject;
        const HResult hr = object->queryInterface(iid, out);
        // Drops the object's own reference right after queryInterface. Only the caller's reference
        // keeps it alive, and an unsupported iid leaves *out null.
        object->release();
        return hr;
    });
}

SplitterObject::SplitterObject() : m_events(*identity()) {
    // The widget is created without a parent; the destructor deletes it only if nothing has become
    // its parent by then.
    auto* control = new Splitter;
    m_control = control;
    // The connections are direct so the handlers run inside the emit; BeforeSplit depends on this
    // because it writes through references. Using the control as the context object cuts the
    // connections if the widget goes away first.
    m_connections[0] = QObject::connect(
        control, &Splitter::BeforeSplit, control,
        [this](float& x, float& y, bool& cancel) { onBeforeSplit(x, y, cancel); }, Qt::DirectConnection);
    m_connections[1] = QObject::connect(
        control, &Splitter::AfterResize, control, [this] { onAfterResize(); }, Qt::DirectConnection);
    m_connections[2] = QObject::connect(
        control, &Splitter::propertyChanged, control, [this](int id) { onPropertyChanged(id); },
        Qt::DirectConnection);
    liveObjectCreated(); // last: a constructor that throws must not leave the count raised
}

SplitterObject::~SplitterObject() {
    // Disconnecting first means that no signal emitted while the widget is being torn down can
    // reach this object after it is deleted.
    for (auto& c : m_connections)
        QObject::disconnect(c);
    // A control that no window took over goes with its last reference. deleteLater: the release
    // may come from inside one of the control's own signals.
    if (Splitter* control = m_control; control && !control->parent()) control->deleteLater();
    m_events.clear();
    liveObjectDestroyed();
}

HResult SplitterObject::queryInterface(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown answers with identity(), while the other interfaces answer with casts of this.
    // Every success adds one reference for the caller.
    if (iid == IID_IUnknown)
        *out = identity();
    else if (iid == IID_IDispatch || iid == IID_SplitterDispatch)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IConnectionPointContainer)
        *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IPersistPropertyBag)
        *out = static_cast<IPersistPropertyBag*>(this);
    else if (iid == IID_IObjectWithSite)
        *out = static_cast<IObjectWithSite*>(this);
    else
        return E_NOINTERFACE;
    addRef();
    return S_OK;
}

std::uint32_t SplitterObject::addRef() noexcept {
    return ++m_refs;
}

std::uint32_t SplitterObject::release() noexcept {
    // The count is kept in a local, so the return value is still valid after delete this.
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HResult SplitterObject::getIdOfName(const char* name, DispId* id) noexcept {
    if (!name || !id) return E_POINTER;
    // Names match without regard to case, so "splitterposition" gives the id of SplitterPosition.
    for (const Member& m : kMembers)
        if (equalsNoCase(m.name, name)) {
            *id = m.id;
            return S_OK;
        }
    return DISP_E_UNKNOWNNAME;
}

HResult SplitterObject::invoke(DispId id, InvokeKind kind, Variant* args, std::size_t argCount,
                               Variant* result) noexcept {
    return guarded([&]() -> HResult {
        const Member* member = findMember(id);
        // The call kind is checked against the member's mask before any argument is looked at. For
        // example, a put on Control1Name or hWnd fails here.
        if (!member || !(member->kinds & unsigned(kind))) return DISP_E_MEMBERNOTFOUND;
        // An event handler may release the host's last reference while the call runs.
        ComPtr<IDispatch> keepAlive(this);
        Splitter* control = m_control;
        // This fails once the widget no longer exists, for example after it was destroyed with a
        // parent window.
        if (!control) return RPC_E_DISCONNECTED;
        switch (kind) {
        case InvokeKind::PropertyGet: {
            if (argCount != 0) return DISP_E_BADPARAMCOUNT;
            // The value is read even when the caller passed no result slot.
            Variant value = member->get(*control);
            if (result) *result = std::move(value);
            return S_OK;
        }
        // Only Control1 and Control2 accept PutRef; both kinds take exactly one argument, args[0].
        case InvokeKind::PropertyPut:
        case InvokeKind::PropertyPutRef:
            if (argCount != 1 || !args) return DISP_E_BADPARAMCOUNT;
            return member->put(*control, args[0]);
        // UserControl_Resize is the only member that allows Method, so this branch calls it
        // directly without looking further at the member.
        case InvokeKind::Method:
            if (argCount != 0) return DISP_E_BADPARAMCOUNT;
            control->UserControl_Resize();
            if (result) *result = Variant();
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    });
}

HResult SplitterObject::findConnectionPoint(const Guid& iid, IConnectionPoint** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the `__Splitter` event interface has a connection point. The one handed out is the
    // member m_events, with a reference added for the caller.
    if (iid != IID_SplitterEvents) return CONNECT_E_NOCONNECTION;
    *out = &m_events;
    m_events.addRef();
    return S_OK;
}

HResult SplitterObject::getClassId(Guid* classId) noexcept {
    if (!classId) return E_POINTER;
    *classId = CLSID_Splitter;
    return S_OK;
}

HResult SplitterObject::initNew() noexcept {
    return guarded([&] {
        if (!m_control) return RPC_E_DISCONNECTED;
        m_control->initNew();
        return S_OK;
    });
}

HResult SplitterObject::load(IPropertyBag* bag) noexcept {
    return guarded([&] {
        if (!m_control) return RPC_E_DISCONNECTED;
        // The run or design mode is set before the saved values are stored.
        refreshUserMode();
        return m_control->load(bag);
    });
}

HResult SplitterObject::save(IPropertyBag* bag) noexcept {
    return guarded([&] {
        if (!m_control) return RPC_E_DISCONNECTED;
        return m_control->save(bag);
    });
}

HResult SplitterObject::setSite(IUnknown* site) noexcept {
    return guarded([&] {
        // The control site interface is asked for again on every call. UserMode is then read at
        // once so that the new site's mode applies.
        m_site = ComPtr<IUnknown>(site);
        m_controlSite = m_site.as<IControlSite>(IID_IControlSite);
        refreshUserMode();
        return S_OK;
    });
}

HResult SplitterObject::getSite(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Without a site, the call fails and *out stays null.
    if (!m_site) return E_FAIL;
    return m_site->queryInterface(iid, out);
}

void SplitterObject::refreshUserMode() {
    bool userMode = true; // a host that does not say is running
    Variant v;
    if (m_controlSite && succeeded(m_controlSite->getAmbientProperty(AmbientId::UserMode, &v)))
        userMode = variantToBool(v).value_or(true);
    if (m_control) m_control->setUserMode(userMode);
}

void SplitterObject::onBeforeSplit(float& x, float& y, bool& cancel) {
    // A sink may release the host's last reference during fire; keepAlive holds this object until
    // the handler returns.
    ComPtr<IDispatch> keepAlive(this);
    Variant args[] = {x, y, cancel};
    m_events.fire(SplitterEventId::BeforeSplit, args, std::size(args));
    // Sinks may rewrite the arguments in place. Each value is copied back only if it still
    // converts; otherwise the widget keeps its own value. A sink that sets cancel to true stops
    // the drag.
    if (auto v = variantToFloat(args[0])) x = *v;
    if (auto v = variantToFloat(args[1])) y = *v;
    if (auto v = variantToBool(args[2])) cancel = *v;
}

void SplitterObject::onAfterResize() {
    ComPtr<IDispatch> keepAlive(this);
    m_events.fire(SplitterEventId::AfterResize, nullptr, 0);
}

void SplitterObject::onPropertyChanged(int dispId) {
    // Property changes are reported only to a site that supports IControlSite; with no such site
    // they are dropped.
    if (!m_controlSite) return;
    ComPtr<IDispatch> keepAlive(this);
    m_controlSite->onPropertyChanged(dispId);
}

} // namespace vexdal
