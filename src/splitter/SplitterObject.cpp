#include "splitter/SplitterObject.h"

#include "splitter/ComGuard.h"
#include "splitter/ServerLifetime.h"
#include "splitter/Splitter.h"

#include <QApplication>
#include <QThread>
#include <cstring>
#include <iterator>

namespace vexdal {
namespace {

constexpr unsigned kGet = unsigned(InvokeKind::PropertyGet);
constexpr unsigned kPut = unsigned(InvokeKind::PropertyPut);
constexpr unsigned kPutRef = unsigned(InvokeKind::PropertyPutRef);
constexpr unsigned kMethod = unsigned(InvokeKind::Method);

struct Member {
    const char* name;
    DispId id;
    unsigned kinds; // the InvokeKind bits the member answers
};

// The members of `_Splitter` in the order of the interface.
constexpr Member kMembers[] = {
    {"hWnd", SplitterDispId::hWnd, kGet},
    {"ControlFullDrag", SplitterDispId::ControlFullDrag, kGet | kPut},
    {"SplitterOrientation", SplitterDispId::SplitterOrientation, kGet | kPut},
    {"ControlProportion", SplitterDispId::ControlProportion, kGet | kPut},
    {"SplitterPosition", SplitterDispId::SplitterPosition, kGet | kPut},
    {"SplitterColorAussen", SplitterDispId::SplitterColorAussen, kGet | kPut},
    {"SplitterColorInnen", SplitterDispId::SplitterColorInnen, kGet | kPut},
    {"GripperColor1", SplitterDispId::GripperColor1, kGet | kPut},
    {"GripperColor2", SplitterDispId::GripperColor2, kGet | kPut},
    {"ControlKeepProportion", SplitterDispId::ControlKeepProportion, kGet | kPut},
    {"SplitterSize", SplitterDispId::SplitterSize, kGet | kPut},
    {"Control1MaxSize", SplitterDispId::Control1MaxSize, kGet | kPut},
    {"Control2MaxSize", SplitterDispId::Control2MaxSize, kGet | kPut},
    {"Control1MinSize", SplitterDispId::Control1MinSize, kGet | kPut},
    {"Control2MinSize", SplitterDispId::Control2MinSize, kGet | kPut},
    {"Control1Visible", SplitterDispId::Control1Visible, kGet | kPut},
    {"Control2Visible", SplitterDispId::Control2Visible, kGet | kPut},
    {"SplitterShowBar", SplitterDispId::SplitterShowBar, kGet | kPut},
    {"SplitterShowGripper", SplitterDispId::SplitterShowGripper, kGet | kPut},
    {"Control1Name", SplitterDispId::Control1Name, kGet},
    {"Control2Name", SplitterDispId::Control2Name, kGet},
    {"Enabled", SplitterDispId::Enabled, kGet | kPut},
    {"SwapControls", SplitterDispId::SwapControls, kGet | kPut},
    {"Control1", SplitterDispId::Control1, kGet | kPut | kPutRef},
    {"Control2", SplitterDispId::Control2, kGet | kPut | kPutRef},
    {"UserControl_Resize", SplitterDispId::UserControl_Resize, kMethod},
    {"ScaleMode", SplitterDispId::ScaleMode, kGet | kPut},
};

const Member* findMember(DispId id) {
    for (const Member& m : kMembers)
        if (m.id == id) return &m;
    return nullptr;
}

bool equalsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

} // namespace

HResult SplitterObject::create(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return E_UNEXPECTED; // no widgets yet
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return RPC_E_WRONG_THREAD;
        auto* object = new SplitterObject;
        const HResult hr = object->queryInterface(iid, out);
        object->release();
        return hr;
    });
}

SplitterObject::SplitterObject() : m_events(*identity()) {
    auto* control = new Splitter;
    m_control = control;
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
    const std::uint32_t left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HResult SplitterObject::getIdOfName(const char* name, DispId* id) noexcept {
    if (!name || !id) return E_POINTER;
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
        if (!member || !(member->kinds & unsigned(kind))) return DISP_E_MEMBERNOTFOUND;
        // An event handler may release the host's last reference while the call runs.
        ComPtr<IDispatch> keepAlive(this);
        Splitter* control = m_control;
        if (!control) return RPC_E_DISCONNECTED;
        switch (kind) {
        case InvokeKind::PropertyGet: {
            if (argCount != 0) return DISP_E_BADPARAMCOUNT;
            Variant value;
            const HResult hr = getProperty(*control, id, value);
            if (succeeded(hr) && result) *result = std::move(value);
            return hr;
        }
        case InvokeKind::PropertyPut:
        case InvokeKind::PropertyPutRef:
            if (argCount != 1 || !args) return DISP_E_BADPARAMCOUNT;
            return putProperty(*control, id, args[0]);
        case InvokeKind::Method:
            if (argCount != 0) return DISP_E_BADPARAMCOUNT;
            control->UserControl_Resize();
            if (result) *result = Variant();
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    });
}

HResult SplitterObject::getProperty(Splitter& c, DispId id, Variant& value) {
    namespace D = SplitterDispId;
    auto handle = [](QWidget* w) { return w ? Variant(WidgetHandle{w}) : Variant(); };
    switch (id) {
    case D::hWnd:
        value = WidgetHandle{&c};
        break;
    case D::ControlFullDrag:
        value = c.controlFullDrag();
        break;
    case D::SplitterOrientation:
        value = std::int32_t(c.splitterOrientation());
        break;
    case D::ControlProportion:
        value = c.controlProportion();
        break;
    case D::SplitterPosition:
        value = std::int32_t(c.splitterPosition());
        break;
    case D::SplitterColorAussen:
        value = std::int32_t(c.splitterColorAussen());
        break;
    case D::SplitterColorInnen:
        value = std::int32_t(c.splitterColorInnen());
        break;
    case D::GripperColor1:
        value = std::int32_t(c.gripperColor1());
        break;
    case D::GripperColor2:
        value = std::int32_t(c.gripperColor2());
        break;
    case D::ControlKeepProportion:
        value = c.controlKeepProportion();
        break;
    case D::SplitterSize:
        value = std::int32_t(c.splitterSize());
        break;
    case D::Control1MaxSize:
        value = std::int32_t(c.control1MaxSize());
        break;
    case D::Control2MaxSize:
        value = std::int32_t(c.control2MaxSize());
        break;
    case D::Control1MinSize:
        value = std::int32_t(c.control1MinSize());
        break;
    case D::Control2MinSize:
        value = std::int32_t(c.control2MinSize());
        break;
    case D::Control1Visible:
        value = c.control1Visible();
        break;
    case D::Control2Visible:
        value = c.control2Visible();
        break;
    case D::SplitterShowBar:
        value = c.splitterShowBar();
        break;
    case D::SplitterShowGripper:
        value = c.splitterShowGripper();
        break;
    case D::Control1Name:
        value = c.control1Name().toStdString();
        break;
    case D::Control2Name:
        value = c.control2Name().toStdString();
        break;
    case D::Enabled:
        value = c.controlEnabled();
        break;
    case D::SwapControls:
        value = c.swapControls();
        break;
    case D::Control1:
        value = handle(c.control1());
        break;
    case D::Control2:
        value = handle(c.control2());
        break;
    case D::ScaleMode:
        value = std::int16_t(c.scaleMode());
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

HResult SplitterObject::putProperty(Splitter& c, DispId id, const Variant& value) {
    namespace D = SplitterDispId;
    auto asBool = [&](void (Splitter::*set)(bool)) {
        auto v = variantToBool(value);
        if (!v) return DISP_E_TYPEMISMATCH;
        (c.*set)(*v);
        return S_OK;
    };
    auto asInt = [&](void (Splitter::*set)(int)) {
        auto v = variantToInt32(value);
        if (!v) return DISP_E_TYPEMISMATCH;
        (c.*set)(*v);
        return S_OK;
    };
    auto asColor = [&](void (Splitter::*set)(uint)) {
        auto v = variantToColor(value);
        if (!v) return DISP_E_TYPEMISMATCH;
        (c.*set)(*v);
        return S_OK;
    };
    auto asPane = [&](bool (Splitter::*bind)(QWidget*)) {
        QWidget* control = nullptr;
        if (auto h = std::get_if<WidgetHandle>(&value))
            control = static_cast<QWidget*>(h->widget);
        else if (!std::holds_alternative<std::monostate>(value))
            return DISP_E_TYPEMISMATCH;
        return (c.*bind)(control) ? S_OK : E_INVALIDARG;
    };
    switch (id) {
    case D::ControlFullDrag:
        return asBool(&Splitter::setControlFullDrag);
    case D::SplitterOrientation:
        return asInt(&Splitter::setSplitterOrientation);
    case D::ControlProportion: {
        auto v = variantToFloat(value);
        if (!v) return DISP_E_TYPEMISMATCH;
        c.setControlProportion(*v);
        return S_OK;
    }
    case D::SplitterPosition:
        return asInt(&Splitter::setSplitterPosition);
    case D::SplitterColorAussen:
        return asColor(&Splitter::setSplitterColorAussen);
    case D::SplitterColorInnen:
        return asColor(&Splitter::setSplitterColorInnen);
    case D::GripperColor1:
        return asColor(&Splitter::setGripperColor1);
    case D::GripperColor2:
        return asColor(&Splitter::setGripperColor2);
    case D::ControlKeepProportion:
        return asBool(&Splitter::setControlKeepProportion);
    case D::SplitterSize:
        return asInt(&Splitter::setSplitterSize);
    case D::Control1MaxSize:
        return asInt(&Splitter::setControl1MaxSize);
    case D::Control2MaxSize:
        return asInt(&Splitter::setControl2MaxSize);
    case D::Control1MinSize:
        return asInt(&Splitter::setControl1MinSize);
    case D::Control2MinSize:
        return asInt(&Splitter::setControl2MinSize);
    case D::Control1Visible:
        return asBool(&Splitter::setControl1Visible);
    case D::Control2Visible:
        return asBool(&Splitter::setControl2Visible);
    case D::SplitterShowBar:
        return asBool(&Splitter::setSplitterShowBar);
    case D::SplitterShowGripper:
        return asBool(&Splitter::setSplitterShowGripper);
    case D::Enabled:
        return asBool(&Splitter::setControlEnabled);
    case D::SwapControls:
        return asBool(&Splitter::setSwapControls);
    case D::Control1:
        return asPane(&Splitter::SetPaneControl1);
    case D::Control2:
        return asPane(&Splitter::SetPaneControl2);
    case D::ScaleMode: {
        auto v = variantToInt16(value);
        if (!v) return DISP_E_TYPEMISMATCH;
        c.setScaleMode(*v);
        return S_OK;
    }
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HResult SplitterObject::findConnectionPoint(const Guid& iid, IConnectionPoint** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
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
        m_site = ComPtr<IUnknown>(site);
        m_controlSite = m_site.as<IControlSite>(IID_IControlSite);
        refreshUserMode();
        return S_OK;
    });
}

HResult SplitterObject::getSite(const Guid& iid, void** out) noexcept {
    if (!out) return E_POINTER;
    *out = nullptr;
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
    ComPtr<IDispatch> keepAlive(this);
    Variant args[] = {x, y, cancel};
    m_events.fire(SplitterEventId::BeforeSplit, args, std::size(args));
    if (auto v = variantToFloat(args[0])) x = *v;
    if (auto v = variantToFloat(args[1])) y = *v;
    if (auto v = variantToBool(args[2])) cancel = *v;
}

void SplitterObject::onAfterResize() {
    ComPtr<IDispatch> keepAlive(this);
    m_events.fire(SplitterEventId::AfterResize, nullptr, 0);
}

void SplitterObject::onPropertyChanged(int dispId) {
    if (!m_controlSite) return;
    ComPtr<IDispatch> keepAlive(this);
    m_controlSite->onPropertyChanged(dispId);
}

} // namespace vexdal
