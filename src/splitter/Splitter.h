#pragma once
// The splitter control: divides its area between two pane widgets around a bar the user drags.
// Every property of the dispatch interface is a Qt property of the same name, so a host may drive
// the widget through setProperty()/property() as well as through the dispatch interface; both run
// the same put rules. Sizes, limits and the position are in pixels.
#include "splitter/VexdalInterfaces.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace vexdal {

class GhostBar;

class Splitter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QWidget* hWnd READ hWnd)
    Q_PROPERTY(bool ControlFullDrag READ controlFullDrag WRITE setControlFullDrag)
    Q_PROPERTY(int SplitterOrientation READ splitterOrientation WRITE setSplitterOrientation)
    Q_PROPERTY(float ControlProportion READ controlProportion WRITE setControlProportion)
    Q_PROPERTY(int SplitterPosition READ splitterPosition WRITE setSplitterPosition)
    Q_PROPERTY(uint SplitterColorAussen READ splitterColorOuter WRITE setSplitterColorOuter)
    Q_PROPERTY(uint SplitterColorInnen READ splitterColorInner WRITE setSplitterColorInner)
    Q_PROPERTY(uint GripperColor1 READ gripperColor1 WRITE setGripperColor1)
    Q_PROPERTY(uint GripperColor2 READ gripperColor2 WRITE setGripperColor2)
    Q_PROPERTY(bool ControlKeepProportion READ controlKeepProportion WRITE setControlKeepProportion)
    Q_PROPERTY(int SplitterSize READ splitterSize WRITE setSplitterSize)
    Q_PROPERTY(int Control1MaxSize READ control1MaxSize WRITE setControl1MaxSize)
    Q_PROPERTY(int Control2MaxSize READ control2MaxSize WRITE setControl2MaxSize)
    Q_PROPERTY(int Control1MinSize READ control1MinSize WRITE setControl1MinSize)
    Q_PROPERTY(int Control2MinSize READ control2MinSize WRITE setControl2MinSize)
    Q_PROPERTY(bool Control1Visible READ control1Visible WRITE setControl1Visible)
    Q_PROPERTY(bool Control2Visible READ control2Visible WRITE setControl2Visible)
    Q_PROPERTY(bool SplitterShowBar READ splitterShowBar WRITE setSplitterShowBar)
    Q_PROPERTY(bool SplitterShowGripper READ splitterShowGripper WRITE setSplitterShowGripper)
    Q_PROPERTY(QString Control1Name READ control1Name)
    Q_PROPERTY(QString Control2Name READ control2Name)
    Q_PROPERTY(bool Enabled READ controlEnabled WRITE setControlEnabled)
    Q_PROPERTY(bool SwapControls READ swapControls WRITE setSwapControls)
    Q_PROPERTY(QWidget* Control1 READ control1 WRITE setControl1)
    Q_PROPERTY(QWidget* Control2 READ control2 WRITE setControl2)
    Q_PROPERTY(short ScaleMode READ scaleMode WRITE setScaleMode)

public:
    explicit Splitter(QWidget* parent = nullptr);
    ~Splitter() override;

    QWidget* hWnd() { return this; }

    bool controlFullDrag() const { return m_fullDrag; }
    void setControlFullDrag(bool value);
    int splitterOrientation() const { return m_orientation; }
    void setSplitterOrientation(int value);
    float controlProportion(); // per cent; a stored fraction above 1 is first set to 1
    void setControlProportion(float percent);
    int splitterPosition() const { return m_position; }
    void setSplitterPosition(int value);
    uint splitterColorOuter() const { return m_colorOuter; }
    void setSplitterColorOuter(uint value) {
        setColor(m_colorOuter, value, SplitterDispId::SplitterColorAussen);
    }
    uint splitterColorInner() const { return m_colorInner; }
    void setSplitterColorInner(uint value) {
        setColor(m_colorInner, value, SplitterDispId::SplitterColorInnen);
    }
    uint gripperColor1() const { return m_gripperColor1; }
    void setGripperColor1(uint value) { setColor(m_gripperColor1, value, SplitterDispId::GripperColor1); }
    uint gripperColor2() const { return m_gripperColor2; }
    void setGripperColor2(uint value) { setColor(m_gripperColor2, value, SplitterDispId::GripperColor2); }
    bool controlKeepProportion() const { return m_keepProportion; }
    void setControlKeepProportion(bool value);
    int splitterSize() const { return m_barSize; }
    void setSplitterSize(int value);
    int control1MaxSize() const { return m_maxSize[0]; }
    void setControl1MaxSize(int value) { setMaxSize(0, value); }
    int control2MaxSize() const { return m_maxSize[1]; }
    void setControl2MaxSize(int value) { setMaxSize(1, value); }
    int control1MinSize() const { return m_minSize[0]; }
    void setControl1MinSize(int value) { setMinSize(0, value); }
    int control2MinSize() const { return m_minSize[1]; }
    void setControl2MinSize(int value) { setMinSize(1, value); }
    bool control1Visible() const { return m_paneVisible[0]; }
    void setControl1Visible(bool value) { setPaneVisible(0, value); }
    bool control2Visible() const { return m_paneVisible[1]; }
    void setControl2Visible(bool value) { setPaneVisible(1, value); }
    bool splitterShowBar() const { return m_showBar; }
    void setSplitterShowBar(bool value);
    bool splitterShowGripper() const { return m_showGripper; }
    void setSplitterShowGripper(bool value);
    QString control1Name() const { return m_paneName[0]; }
    QString control2Name() const { return m_paneName[1]; }
    bool controlEnabled() const { return m_enabled; }
    void setControlEnabled(bool value);
    bool swapControls() const { return m_swap; }
    void setSwapControls(bool value);
    QWidget* control1() const { return m_pane[0]; }
    void setControl1(QWidget* control) { setPaneControl1(control); }
    QWidget* control2() const { return m_pane[1]; }
    void setControl2(QWidget* control) { setPaneControl2(control); }
    short scaleMode() const { return m_scaleMode; }
    void setScaleMode(short value);

    // Pane binding; false when the control cannot be taken (the splitter itself or one of its
    // ancestors), in which case nothing changed.
    bool setPaneControl1(QWidget* control) { return setPaneControl(0, control); }
    bool setPaneControl2(QWidget* control) { return setPaneControl(1, control); }

    // The layout pass: also run on every resize of the control.
    Q_INVOKABLE void UserControl_Resize();

    // Persistence. initNew: the values of a brand-new instance. load: stores each saved value
    // (missing or unreadable keys take their defaults), clamped as its put would clamp it, without
    // a layout pass. save: writes the 22 keys, leaving out values equal to their save default.
    void initNew();
    HResult load(IPropertyBag* bag);
    HResult save(IPropertyBag* bag) const;

    // Run mode (true) or design mode, as the host reports it; hovering only happens in run mode.
    void setUserMode(bool userMode) { m_userMode = userMode; }

signals:
    // Before a drag starts: X, Y the press position in twips; set bCancel to stop the drag.
    // Connect directly: the handler writes through the references.
    void BeforeSplit(float& X, float& Y, bool& bCancel);
    // After every layout pass with both panes bound and after every completed drag.
    void AfterResize();
    // A persisted property changed (its dispatch id); the host is told through its site.
    void propertyChanged(int dispId);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool setPaneControl(int pane, QWidget* control);
    void bindPane(int pane, QWidget* control);
    static bool isControlArrayMember(const QWidget* control);
    bool sameControlName(const QWidget* a, const QWidget* b) const;
    bool bothPanesBound() const { return m_pane[0] && m_pane[1]; }
    bool paneFixed(int pane) const { return m_minSize[pane] == m_maxSize[pane]; }
    bool anyPaneFixed() const { return paneFixed(0) || paneFixed(1); }
    bool horizontalBar() const { return m_orientation == kHorizontal; } // any other value lies side by side
    int extent() const { return horizontalBar() ? height() : width(); }
    // True when the point lies on the bar: both panes bound and shown, within the bar's columns
    // (rows). The rest of the control belongs to the panes.
    bool overBar(const QPointF& pos) const;

    void setColor(std::uint32_t& field, uint value, DispId id);
    void setMaxSize(int pane, int value);
    void setMinSize(int pane, int value);
    void setPaneVisible(int pane, bool value);
    void notifyChanged(DispId id) { emit propertyChanged(id); }

    void applySizeLimits();
    void updateProportion();
    void moveControls();
    void bindContainedPanes();
    void paintBar(QPainter& painter) const;

    void startDrag(QMouseEvent* event);
    void followMouse(QMouseEvent* event);
    void endDrag(QMouseEvent* event);
    int dragPosition(const QPointF& globalCursor) const;
    QRect ghostRect() const;
    void drawDragBar();
    void abortDrag();
    void trackMouseLeave();
    void endHover();
    Qt::CursorShape resizeCursor() const;

    // Panes: index 0 is pane 1 (Control1), index 1 pane 2. A pane widget that is destroyed elsewhere
    // leaves its pane empty.
    QPointer<QWidget> m_pane[2];
    QMetaObject::Connection m_paneDestroyed[2];
    QString m_paneName[2];
    bool m_paneVisible[2] = {true, true};
    int m_orientation = kVertical;
    bool m_fullDrag = false;
    bool m_showBar = false;
    bool m_showGripper = false;
    bool m_keepProportion = false;
    float m_proportion = 0.5f; // share of the extent taken by pane 1, 0..1
    int m_position = 0;        // P: width (side by side) or height (one above the other) of pane 1
    int m_barSize = 4;         // S
    int m_minSize[2] = {21, 21};
    int m_maxSize[2] = {0, 0}; // 0: no limit
    std::uint32_t m_colorOuter = 0x9D999A;
    std::uint32_t m_colorInner = 0xFFFFFF;
    std::uint32_t m_gripperColor1 = 0x9D999A;
    std::uint32_t m_gripperColor2 = 0xFFFFFF;
    bool m_enabled = true;
    bool m_swap = false;
    short m_scaleMode = 1;

    bool m_userMode = true;
    bool m_dragging = false;
    QPointF m_dragStartCursor; // global position at the press
    int m_dragStartPosition = 0;
    bool m_hover = false;
    std::uint32_t m_backColor;      // OLE colour of the surface
    std::uint32_t m_savedBackColor; // the surface colour before hovering began
    GhostBar* m_ghost = nullptr;    // child overlay, owned by Qt
    unsigned m_movePass = 0;        // counts moveControls runs, so an outer run sees a nested one
};

} // namespace vexdal
