/*
 * Wraps one splitter control reached through a dispatch interface. create activates it, takes its
 * window from the hWnd property, starts it with initNew and reparents the widget. Property reads
 * and writes, pane binding and layout all go through invoke with a dispatch id. Persistence asks
 * the control for its property-bag interface on each call. Events arrive through a sink that is
 * advised on the control's connection point the first time a handler is set. The cookie from that
 * advise is what disconnectSink hands back, and the destructor and move assignment call it.
 */
#include "app/ui/VexdalSplitter.h"

#include <utility>

using namespace vexdal;

// The moved-from object is left with cookie 0, so its own disconnectSink calls no unadvise for the
// link this object now holds.
VexdalSplitter::VexdalSplitter(VexdalSplitter&& other) noexcept
    : m_dispatch(std::move(other.m_dispatch)), m_widget(std::move(other.m_widget)),
      m_connectionPoint(std::move(other.m_connectionPoint)), m_sink(std::move(other.m_sink)),
      m_cookie(std::exchange(other.m_cookie, 0)) {}

VexdalSplitter& VexdalSplitter::operator=(VexdalSplitter&& other) noexcept {
    if (this != &other) {
        // This object's own link goes first; otherwise its sink would stay advised with no one
        // left holding its cookie.
        disconnectSink();
        m_dispatch = std::move(other.m_dispatch);
        m_widget = std::move(other.m_widget);
        m_connectionPoint = std::move(other.m_connectionPoint);
        m_sink = std::move(other.m_sink);
        m_cookie = std::exchange(other.m_cookie, 0);
    }
    return *this;
}

VexdalSplitter::~VexdalSplitter() {
    disconnectSink();
}

VexdalSplitter VexdalSplitter::create(QWidget* parent, std::string* error) {
    return create(ComActivation::instance(), parent, error);
}

// Every failure returns a fresh empty object, not s, so the dispatch reference already in s is
// dropped when s leaves scope.
VexdalSplitter VexdalSplitter::create(ComActivation& activation, QWidget* parent, std::string* error) {
    VexdalSplitter s;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return VexdalSplitter();
    };
    HResult hr = activation.createInstance(kSplitterProgId, IID_SplitterDispatch, s.m_dispatch.putVoid());
    if (failed(hr)) return fail(activation.lastError());

    Variant handle;
    hr = s.m_dispatch->invoke(SplitterDispId::hWnd, InvokeKind::PropertyGet, nullptr, 0, &handle);
    auto* h = std::get_if<WidgetHandle>(&handle);
    // A failed call, a value that is not a widget handle, and a null widget all count as no
    // window.
    if (failed(hr) || !h || !h->widget) return fail("the splitter gave no window");
    s.m_widget = static_cast<QWidget*>(h->widget);

    if (failed(hr = s.initNew())) return fail("the splitter failed to start as a new instance");
    if (parent) s.m_widget->setParent(parent); // from here on the parent owns the widget
    // The error text is cleared only on success, so a caller's earlier text never stands beside a
    // good result.
    if (error) error->clear();
    return s;
}

Variant VexdalSplitter::get(DispId id) const {
    Variant value;
    // A missing dispatch and a failed call both give an empty Variant, which getInt and getBool
    // turn into 0 and false.
    if (!m_dispatch || failed(m_dispatch->invoke(id, InvokeKind::PropertyGet, nullptr, 0, &value))) return {};
    return value;
}

HResult VexdalSplitter::put(DispId id, Variant value) {
    if (!m_dispatch) return E_POINTER;
    return m_dispatch->invoke(id, InvokeKind::PropertyPut, &value, 1, nullptr);
}

HResult VexdalSplitter::putRef(DispId id, Variant value) {
    if (!m_dispatch) return E_POINTER;
    return m_dispatch->invoke(id, InvokeKind::PropertyPutRef, &value, 1, nullptr);
}

HResult VexdalSplitter::setPane(DispId id, QWidget* control) {
    // A null control is sent as an empty Variant, which empties the pane.
    return putRef(id, control ? Variant(WidgetHandle{control}) : Variant());
}

QWidget* VexdalSplitter::pane(DispId id) const {
    const Variant v = get(id);
    auto* h = std::get_if<WidgetHandle>(&v);
    // Anything other than a widget handle, including the empty value of a failed get, reads as
    // nullptr.
    return h ? static_cast<QWidget*>(h->widget) : nullptr;
}

HResult VexdalSplitter::setControl1(QWidget* control) {
    return setPane(SplitterDispId::Control1, control);
}

HResult VexdalSplitter::setControl2(QWidget* control) {
    return setPane(SplitterDispId::Control2, control);
}

QWidget* VexdalSplitter::control1() const {
    return pane(SplitterDispId::Control1);
}

QWidget* VexdalSplitter::control2() const {
    return pane(SplitterDispId::Control2);
}

HResult VexdalSplitter::layOut() {
    if (!m_dispatch) return E_POINTER;
    return m_dispatch->invoke(SplitterDispId::UserControl_Resize, InvokeKind::Method, nullptr, 0, nullptr);
}

HResult VexdalSplitter::initNew() {
    // Each persistence call asks for the interface anew and answers E_NOINTERFACE when the control
    // lacks it.
    auto persist = m_dispatch.as<IPersistPropertyBag>(IID_IPersistPropertyBag);
    return persist ? persist->initNew() : E_NOINTERFACE;
}

HResult VexdalSplitter::load(IPropertyBag* bag) {
    auto persist = m_dispatch.as<IPersistPropertyBag>(IID_IPersistPropertyBag);
    return persist ? persist->load(bag) : E_NOINTERFACE;
}

HResult VexdalSplitter::save(IPropertyBag* bag) {
    auto persist = m_dispatch.as<IPersistPropertyBag>(IID_IPersistPropertyBag);
    return persist ? persist->save(bag) : E_NOINTERFACE;
}

HResult VexdalSplitter::ensureSink() {
    // Once a sink exists this returns at once. Each failure below returns before any member
    // changes, so a failed attempt leaves the object unlinked and the next handler call tries
    // again.
    if (m_sink) return S_OK;
    if (!m_dispatch) return E_POINTER;
    auto container = m_dispatch.as<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (!container) return E_NOINTERFACE;
    ComPtr<IConnectionPoint> point;
    HResult hr = container->findConnectionPoint(IID_SplitterEvents, point.put());
    if (failed(hr)) return hr;
    auto sink = SplitterEventSink::create();
    std::uint32_t cookie = 0;
    if (failed(hr = point->advise(sink.get(), &cookie))) return hr;
    m_connectionPoint = std::move(point);
    m_sink = std::move(sink);
    m_cookie = cookie;
    return S_OK;
}

void VexdalSplitter::disconnectSink() {
    // Unadvise runs only with both a point and a nonzero cookie; everything is then cleared, so a
    // second call does nothing.
    if (m_connectionPoint && m_cookie) m_connectionPoint->unadvise(m_cookie);
    m_connectionPoint.reset();
    m_sink.reset();
    m_cookie = 0;
}

HResult VexdalSplitter::onBeforeSplit(SplitterEventSink::BeforeSplitFunction handler) {
    const HResult hr = ensureSink();
    // The handler is stored only when the sink exists; on failure it is dropped and the error is
    // returned.
    if (succeeded(hr)) m_sink->onBeforeSplit = std::move(handler);
    return hr;
}

HResult VexdalSplitter::onAfterResize(SplitterEventSink::AfterResizeFunction handler) {
    const HResult hr = ensureSink();
    if (succeeded(hr)) m_sink->onAfterResize = std::move(handler);
    return hr;
}
