#pragma once
// One splitter control as the window holds it: created through the program's manifest, its widget
// put into the given parent, driven through the dispatch interface `_Splitter`.
//
//   VexdalSplitter treeAndRest = VexdalSplitter::create(this, &error);
//   treeAndRest.setControl1(treeBarAndTree.widget());
//   treeAndRest.put(vexdal::SplitterDispId::SplitterOrientation, std::int32_t(vexdal::kHorizontal));
//   treeAndRest.onAfterResize([this] { ... });
//
// The widget belongs to its Qt parent; this object holds the control's COM-style reference and
// the event link. It can be moved, not copied.
#include "app/ui/ComActivation.h"
#include "splitter/ComPtr.h"
#include "splitter/SplitterEventSink.h"
#include "splitter/VexdalInterfaces.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class VexdalSplitter {
public:
    VexdalSplitter() = default;
    VexdalSplitter(VexdalSplitter&& other) noexcept;
    VexdalSplitter& operator=(VexdalSplitter&& other) noexcept;
    VexdalSplitter(const VexdalSplitter&) = delete;
    VexdalSplitter& operator=(const VexdalSplitter&) = delete;
    ~VexdalSplitter();

    // Creates "Vexdal.Splitter", starts it as a new instance (initNew) and puts its widget into
    // parent (when given). An empty object when that fails; error then says why.
    static VexdalSplitter create(QWidget* parent = nullptr, std::string* error = nullptr);
    static VexdalSplitter create(ComActivation& activation, QWidget* parent, std::string* error);

    explicit operator bool() const { return m_dispatch && m_widget; }
    // The control's window; nullptr once its parent destroyed it.
    QWidget* widget() const { return m_widget; }
    // The dispatch interface, borrowed: addRef it to keep it beyond this object.
    vexdal::IDispatch* dispatch() const { return m_dispatch.get(); }

    // Dispatch calls. get answers an empty value when the call fails.
    vexdal::Variant get(vexdal::DispId id) const;
    vexdal::HResult put(vexdal::DispId id, vexdal::Variant value);
    vexdal::HResult putRef(vexdal::DispId id, vexdal::Variant value);
    int getInt(vexdal::DispId id) const { return vexdal::variantToInt32(get(id)).value_or(0); }
    bool getBool(vexdal::DispId id) const { return vexdal::variantToBool(get(id)).value_or(false); }

    // Pane binding: the control that an assignment replaces is hidden. nullptr empties the pane.
    vexdal::HResult setControl1(QWidget* control);
    vexdal::HResult setControl2(QWidget* control);
    QWidget* control1() const;
    QWidget* control2() const;
    // A new layout pass; AfterResize follows when both panes are bound.
    vexdal::HResult layOut();

    // Persistence through a property bag.
    vexdal::HResult initNew();
    vexdal::HResult load(vexdal::IPropertyBag* bag);
    vexdal::HResult save(vexdal::IPropertyBag* bag);

    // The events of `__Splitter`, received through the control's connection point. Setting a
    // function replaces the one set before.
    vexdal::HResult onBeforeSplit(vexdal::SplitterEventSink::BeforeSplitFunction handler);
    vexdal::HResult onAfterResize(vexdal::SplitterEventSink::AfterResizeFunction handler);

private:
    vexdal::HResult ensureSink();
    void disconnectSink();
    vexdal::HResult setPane(vexdal::DispId id, QWidget* control);
    QWidget* pane(vexdal::DispId id) const;

    vexdal::ComPtr<vexdal::IDispatch> m_dispatch;
    QPointer<QWidget> m_widget;
    vexdal::ComPtr<vexdal::IConnectionPoint> m_connectionPoint;
    vexdal::ComPtr<vexdal::SplitterEventSink> m_sink;
    std::uint32_t m_cookie = 0;
};
