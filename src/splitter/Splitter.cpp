#include "splitter/Splitter.h"

#include "splitter/GhostBar.h"
#include "splitter/OleColor.h"
#include "splitter/ServerLifetime.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace vexdal {
namespace {

// Halves go to the even neighbour.
long long nearest(double x) {
    return static_cast<long long>(std::nearbyint(x));
}

int clampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

int nonNegative(long long v) {
    return clampToInt(std::max<long long>(v, 0));
}

constexpr DispId visibleId(int pane) {
    return pane == 0 ? SplitterDispId::Control1Visible : SplitterDispId::Control2Visible;
}
constexpr DispId minId(int pane) {
    return pane == 0 ? SplitterDispId::Control1MinSize : SplitterDispId::Control2MinSize;
}
constexpr DispId maxId(int pane) {
    return pane == 0 ? SplitterDispId::Control1MaxSize : SplitterDispId::Control2MaxSize;
}
constexpr DispId nameId(int pane) {
    return pane == 0 ? SplitterDispId::Control1Name : SplitterDispId::Control2Name;
}

// Defaults of a brand-new instance, of a key the bag lacks, and the ones saving leaves out.
constexpr std::uint32_t kDefaultOuter = 0x9D999A;
constexpr std::uint32_t kDefaultInner = 0xFFFFFF;
constexpr int kDefaultBarSize = 4;
constexpr int kDefaultMinSize = 21;

// Reads one key; nullopt when it is missing or the bag fails.
std::optional<Variant> readKey(IPropertyBag* bag, const char* name) {
    Variant v;
    if (failed(bag->read(name, &v))) return std::nullopt;
    return v;
}

template <class T, class Convert> T readOr(IPropertyBag* bag, const char* name, T fallback, Convert convert) {
    auto v = readKey(bag, name);
    if (!v) return fallback;
    auto converted = convert(*v);
    return converted ? static_cast<T>(*converted) : fallback;
}

} // namespace

Splitter::Splitter(QWidget* parent)
    : QWidget(parent), m_backColor(kColorButtonFace), m_savedBackColor(kColorButtonFace) {
    setMouseTracking(true); // hover needs moves without a pressed button
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_ghost = new GhostBar(this);
    liveObjectCreated(); // last: a constructor that throws must not leave the count raised
}

Splitter::~Splitter() {
    // Pane widgets are our children and die in ~QWidget, after our members: stop listening first.
    for (auto& c : m_paneDestroyed)
        QObject::disconnect(c);
    liveObjectDestroyed();
}

// ---- puts -------------------------------------------------------------------------------------

void Splitter::setControlFullDrag(bool value) {
    if (value == m_fullDrag) return;
    m_fullDrag = value;
    if (m_dragging && m_fullDrag) m_ghost->hide();
    notifyChanged(SplitterDispId::ControlFullDrag);
}

void Splitter::setSplitterOrientation(int value) {
    if (value == m_orientation) return;
    m_orientation = value; // stored unchecked; anything but 1 lies side by side
    if (testAttribute(Qt::WA_SetCursor)) setCursor(resizeCursor());
    UserControl_Resize();
    notifyChanged(SplitterDispId::SplitterOrientation);
}

float Splitter::controlProportion() {
    if (m_proportion > 1.0f) m_proportion = 1.0f;
    return m_proportion * 100.0f;
}

void Splitter::setControlProportion(float percent) {
    if (!(percent >= 0.0f && percent <= 100.0f)) percent = 50.0f; // NaN too
    m_proportion = percent / 100.0f;
    UserControl_Resize();
    notifyChanged(SplitterDispId::ControlProportion);
}

void Splitter::setSplitterPosition(int value) {
    if (value == m_position) return;
    long long p = value;
    if (value == 0) p = nearest(extent() / 2.0);
    if (p < m_minSize[0]) p = m_minSize[0];
    if (extent() < p) p = static_cast<long long>(extent()) - m_minSize[1];
    m_position = clampToInt(p);
    applySizeLimits();
    updateProportion();
    UserControl_Resize();
    if (value != 0) notifyChanged(SplitterDispId::SplitterPosition);
}

void Splitter::setColor(std::uint32_t& field, uint value, DispId id) {
    field = value;
    moveControls();
    notifyChanged(id);
}

void Splitter::setControlKeepProportion(bool value) {
    m_keepProportion = value;
    notifyChanged(SplitterDispId::ControlKeepProportion);
}

void Splitter::setSplitterSize(int value) {
    if (value == m_barSize) return;
    if (value < 0) value = 0;
    if (value == 0 && !anyPaneFixed()) value = 1;
    if (value == 0) setSplitterShowBar(false);
    m_barSize = value;
    UserControl_Resize();
    notifyChanged(SplitterDispId::SplitterSize);
}

void Splitter::setMaxSize(int pane, int value) {
    if (value == m_maxSize[pane]) return;
    if (value < m_minSize[pane] && m_minSize[pane] > 0) {
        m_minSize[pane] = value;
        notifyChanged(minId(pane));
    }
    m_maxSize[pane] = value;
    applySizeLimits();
    moveControls();
    notifyChanged(maxId(pane));
}

void Splitter::setMinSize(int pane, int value) {
    if (value == m_minSize[pane]) return;
    if (m_maxSize[pane] > 0 && m_maxSize[pane] < value) {
        m_maxSize[pane] = value;
        notifyChanged(maxId(pane));
    }
    m_minSize[pane] = value;
    applySizeLimits();
    moveControls();
    notifyChanged(minId(pane));
}

void Splitter::setPaneVisible(int pane, bool value) {
    if (value == m_paneVisible[pane]) return;
    m_paneVisible[pane] = value;
    if (!value && !m_paneVisible[1 - pane]) m_paneVisible[pane] = true; // one pane always shows
    UserControl_Resize();
    notifyChanged(visibleId(pane));
}

void Splitter::setSplitterShowBar(bool value) {
    m_showBar = m_barSize != 0 ? value : false;
    moveControls();
    notifyChanged(SplitterDispId::SplitterShowBar);
}

void Splitter::setSplitterShowGripper(bool value) {
    m_showGripper = m_barSize != 0 ? value : false;
    moveControls();
    notifyChanged(SplitterDispId::SplitterShowGripper);
}

void Splitter::setControlEnabled(bool value) {
    m_enabled = value;
    setEnabled(value);
    notifyChanged(SplitterDispId::Enabled);
}

void Splitter::setSwapControls(bool value) {
    m_swap = value;
    if (!bothPanesBound()) return;
    // Whatever the value: an assignment exchanges the panes. Nothing is hidden or re-parented.
    std::swap(m_pane[0], m_pane[1]);
    std::swap(m_paneDestroyed[0], m_paneDestroyed[1]);
    for (int i = 0; i < 2; ++i) {
        m_paneName[i] = m_pane[i]->objectName();
        notifyChanged(nameId(i));
    }
    UserControl_Resize();
}

void Splitter::setScaleMode(short value) {
    m_scaleMode = value;
    notifyChanged(SplitterDispId::ScaleMode);
}

// ---- pane binding -----------------------------------------------------------------------------

bool Splitter::isControlArrayMember(const QWidget* control) {
    return control->property("Index").isValid();
}

// Pane widgets are known by their objectName. Two widgets that both lack a name are only the same
// control when they are the same widget: otherwise every unnamed widget would push the other out.
bool Splitter::sameControlName(const QWidget* a, const QWidget* b) const {
    const QString na = a->objectName(), nb = b->objectName();
    if (na.isEmpty() && nb.isEmpty()) return a == b;
    return na == nb;
}

void Splitter::bindPane(int pane, QWidget* control) {
    QObject::disconnect(m_paneDestroyed[pane]);
    if (QWidget* old = m_pane[pane]; old && old != m_pane[1 - pane]) old->removeEventFilter(this);
    m_pane[pane] = control;
    if (!control) return;
    // The pointer entering a pane leaves the bar; Qt tells only the pane.
    control->installEventFilter(this);
    // A pane widget deleted by its owner takes its name with it.
    // (Depending on the stage of its destruction the guard already reads null or still the widget.)
    m_paneDestroyed[pane] = connect(control, &QObject::destroyed, this, [this, control] {
        for (int i = 0; i < 2; ++i)
            if (m_paneDestroyed[i] && (m_pane[i].data() == control || m_pane[i].isNull())) {
                QObject::disconnect(m_paneDestroyed[i]);
                m_pane[i] = nullptr;
                m_paneName[i].clear();
            }
    });
}

bool Splitter::setPaneControl(int pane, QWidget* control) {
    const int other = 1 - pane;
    if (control) {
        // The splitter cannot hold itself or a widget it lies in.
        for (const QWidget* w = this; w; w = w->parentWidget())
            if (w == control) return false;
    }
    if (QWidget* old = m_pane[pane]) {
        const bool hide = !control || !sameControlName(old, control) || isControlArrayMember(control);
        if (hide) old->setVisible(false);
    }
    if (!control) {
        bindPane(pane, nullptr);
        m_paneName[pane].clear();
    } else {
        if (QWidget* o = m_pane[other];
            o && sameControlName(o, control) && !(isControlArrayMember(o) && isControlArrayMember(control)))
            setPaneControl(other, nullptr); // a control moved to this pane leaves the other one
        bindPane(pane, control);
        if (control->parentWidget() != this) control->setParent(this);
        control->setVisible(true);
        m_paneName[pane] = control->objectName();
    }
    notifyChanged(nameId(pane));
    UserControl_Resize();
    return true;
}

// ---- layout -----------------------------------------------------------------------------------

void Splitter::applySizeLimits() {
    const long long e = extent(), s = m_barSize;
    long long p = m_position;
    if (m_maxSize[1] > 0 && e - p - s > m_maxSize[1]) p = e - m_maxSize[1] - s;
    if (m_maxSize[0] > 0 && p > m_maxSize[0]) p = m_maxSize[0];
    if (m_minSize[1] > 0 && e - p - s < m_minSize[1]) p = e - m_minSize[1] - s;
    if (m_minSize[0] > 0 && p < m_minSize[0]) p = m_minSize[0]; // last: pane 1's minimum wins
    m_position = clampToInt(p);
}

void Splitter::updateProportion() {
    const int e = extent();
    if (e == 0) return; // nothing to measure against; the proportion stays
    m_proportion = static_cast<float>(static_cast<double>(m_position) / e);
}

void Splitter::UserControl_Resize() {
    if (!bothPanesBound()) return;
    if (m_keepProportion) m_position = clampToInt(nearest(static_cast<double>(m_proportion) * extent()));
    applySizeLimits();
    moveControls();
    emit AfterResize();
}

void Splitter::moveControls() {
    // Moving a pane can run a layout of this splitter again (the pane's owner answers its new size
    // with a new position here); that pass places both panes, and this one must not follow it
    // with the position it read before.
    const unsigned pass = ++m_movePass;
    const int w = width(), h = height();
    QWidget* pane1 = m_pane[0];
    QWidget* pane2 = m_pane[1];
    if (!m_paneVisible[0]) {
        if (pane1) pane1->setVisible(false);
        if (pane2) {
            pane2->setVisible(true);
            pane2->setGeometry(0, 0, w, h);
        }
    } else if (!m_paneVisible[1]) {
        if (pane2) pane2->setVisible(false);
        if (pane1) {
            pane1->setVisible(true);
            pane1->setGeometry(0, 0, w, h);
        }
    } else {
        if (pane1) pane1->setVisible(true);
        if (pane2) pane2->setVisible(true);
        const long long p = m_position, end = p + m_barSize;
        if (horizontalBar()) {
            if (pane1) pane1->setGeometry(0, 0, w, nonNegative(p));
            if (pass != m_movePass) return;
            if (pane2) pane2->setGeometry(0, clampToInt(end), w, nonNegative(h - end));
        } else {
            if (pane1) pane1->setGeometry(0, 0, nonNegative(p), h);
            if (pass != m_movePass) return;
            if (pane2) pane2->setGeometry(clampToInt(end), 0, nonNegative(w - end), h);
        }
    }
    update(); // the bar is painted from the new state
}

void Splitter::bindContainedPanes() {
    // Two widgets the host placed inside the splitter become its panes when none were assigned.
    QList<QWidget*> contained;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != m_ghost && !w->isWindow()) contained.append(w);
    if (contained.size() == 2) {
        if (!m_pane[0] && !m_pane[1]) {
            bindPane(0, contained[0]);
            bindPane(1, contained[1]);
        }
        for (int i = 0; i < 2; ++i)
            if (m_pane[i]) m_paneName[i] = m_pane[i]->objectName();
        notifyChanged(SplitterDispId::Control1Name);
        notifyChanged(SplitterDispId::Control2Name);
    }
    if (m_position == 0 && bothPanesBound())
        m_position = clampToInt(nearest(extent() / 2.0 - m_barSize / 2.0));
    applySizeLimits();
    moveControls();
}

// ---- persistence ------------------------------------------------------------------------------

void Splitter::initNew() {
    for (int i = 0; i < 2; ++i) {
        m_paneName[i].clear();
        m_paneVisible[i] = true;
        m_minSize[i] = kDefaultMinSize;
        m_maxSize[i] = 0;
    }
    m_enabled = true;
    setEnabled(true);
    m_fullDrag = false;
    m_showBar = false;
    m_showGripper = false;
    m_keepProportion = false;
    m_orientation = kVertical;
    m_barSize = kDefaultBarSize;
    m_position = 0;
    m_proportion = 0.5f;
    m_colorOuter = kDefaultOuter;
    m_colorInner = kDefaultInner;
    m_gripperColor1 = kDefaultOuter;
    m_gripperColor2 = kDefaultInner;
    m_scaleMode = 1;
    update();
}

HResult Splitter::load(IPropertyBag* bag) {
    if (!bag) return E_POINTER;
    auto text = [bag](const char* name) {
        return QString::fromStdString(readOr<std::string>(bag, name, std::string(), variantToString));
    };
    auto flag = [bag](const char* name, bool fallback) { return readOr(bag, name, fallback, variantToBool); };
    auto whole = [bag](const char* name, int fallback) {
        return readOr(bag, name, fallback, variantToInt32);
    };
    auto color = [bag](const char* name, std::uint32_t fallback) {
        return readOr(bag, name, fallback, variantToColor);
    };

    // The order in which the keys are read.
    m_paneName[0] = text("Control1Name");
    m_paneName[1] = text("Control2Name");
    m_paneVisible[0] = flag("Control1Visible", true);
    m_paneVisible[1] = flag("Control2Visible", true);
    m_minSize[0] = whole("Control1MinSize", kDefaultMinSize);
    m_maxSize[0] = whole("Control1MaxSize", 0);
    m_minSize[1] = whole("Control2MinSize", kDefaultMinSize);
    m_maxSize[1] = whole("Control2MaxSize", 0);
    m_proportion = readOr(bag, "ControlProportion", 0.5f, variantToFloat);
    m_keepProportion = flag("ControlKeepProportion", true);
    m_orientation = whole("SplitterOrientation", kVertical);
    m_fullDrag = flag("ControlFullDrag", false);
    m_enabled = flag("Enabled", true);
    m_showBar = flag("SplitterShowBar", true);
    m_showGripper = flag("SplitterShowGripper", false);
    m_barSize = whole("SplitterSize", kDefaultBarSize);
    m_position = whole("SplitterPosition", 0);
    m_colorOuter = color("SplitterColorAussen", kDefaultOuter);
    m_colorInner = color("SplitterColorInnen", kDefaultInner);
    m_gripperColor1 = color("GripperColor1", kDefaultOuter);
    m_gripperColor2 = color("GripperColor2", kDefaultOuter);
    m_scaleMode = readOr<short>(bag, "ScaleMode", short(1), variantToInt16);

    // A saved value is held to what its put would have let through.
    if (!(m_proportion >= 0.0f && m_proportion <= 1.0f)) m_proportion = 0.5f;
    if (!m_paneVisible[0] && !m_paneVisible[1]) m_paneVisible[0] = true;
    for (int i = 0; i < 2; ++i)
        if (m_maxSize[i] > 0 && m_maxSize[i] < m_minSize[i]) m_maxSize[i] = m_minSize[i];
    if (m_barSize < 0) m_barSize = 0;
    if (m_barSize == 0 && !anyPaneFixed()) m_barSize = 1;
    if (m_barSize == 0) m_showBar = m_showGripper = false;

    // The window follows the stored flag, so that Enabled never reads False on a live control.
    setEnabled(m_enabled);
    update();
    return S_OK;
}

HResult Splitter::save(IPropertyBag* bag) const {
    if (!bag) return E_POINTER;
    HResult hr = S_OK;
    // Writes name := value unless it equals the default; alwaysWrite for keys saved whatever they hold.
    auto put = [&](const char* name, const Variant& value, const Variant& fallback,
                   bool alwaysWrite = false) {
        if (failed(hr)) return;
        if (!alwaysWrite && value == fallback) return;
        hr = bag->write(name, value);
    };
    auto color = [](std::uint32_t c) { return Variant(static_cast<std::int32_t>(c)); };

    put("Control1Name", m_paneName[0].toStdString(), std::string());
    put("Control2Name", m_paneName[1].toStdString(), std::string());
    put("Control1Visible", m_paneVisible[0], {}, true);
    put("Control2Visible", m_paneVisible[1], {}, true);
    put("Enabled", m_enabled, true);
    put("ControlFullDrag", m_fullDrag, false);
    put("SplitterShowBar", m_showBar, true);
    put("SplitterShowGripper", m_showGripper, false);
    put("ControlKeepProportion", m_keepProportion, true);
    put("SplitterOrientation", std::int32_t(m_orientation), std::int32_t(kVertical));
    put("SplitterSize", std::int32_t(m_barSize), std::int32_t(kDefaultBarSize));
    put("SplitterPosition", std::int32_t(m_position), std::int32_t(0));
    put("ControlProportion", m_proportion, 0.5f); // the fraction, not the per cent of the property
    put("SplitterColorAussen", color(m_colorOuter), color(kDefaultOuter));
    put("SplitterColorInnen", color(m_colorInner), color(kDefaultInner));
    put("GripperColor1", color(m_gripperColor1), color(kDefaultOuter));
    put("GripperColor2", color(m_gripperColor2), color(kDefaultOuter));
    put("Control1MinSize", std::int32_t(m_minSize[0]), std::int32_t(kDefaultMinSize));
    put("Control1MaxSize", std::int32_t(m_maxSize[0]), std::int32_t(0));
    put("Control2MinSize", std::int32_t(m_minSize[1]), std::int32_t(kDefaultMinSize));
    put("Control2MaxSize", std::int32_t(m_maxSize[1]), std::int32_t(0));
    put("ScaleMode", std::int16_t(m_scaleMode), std::int16_t(1));
    return hr;
}

// ---- events -----------------------------------------------------------------------------------

bool Splitter::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowDeactivate: // focus went elsewhere, a modal dialog opened
    case QEvent::Hide:
    case QEvent::EnabledChange:
        abortDrag();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void Splitter::resizeEvent(QResizeEvent*) {
    try {
        UserControl_Resize();
    } catch (...) {
    }
}

void Splitter::showEvent(QShowEvent* event) {
    if (event->spontaneous()) return; // the window system restored the window: nothing to bind
    try {
        bindContainedPanes();
    } catch (...) {
    }
}

void Splitter::paintEvent(QPaintEvent*) {
    try {
        QPainter painter(this);
        painter.fillRect(rect(), oleColorToQColor(m_backColor, palette()));
        paintBar(painter);
    } catch (...) {
    }
}

void Splitter::mousePressEvent(QMouseEvent* event) {
    try {
        startDrag(event);
    } catch (...) {
    }
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
    try {
        followMouse(event);
    } catch (...) {
    }
}

void Splitter::mouseReleaseEvent(QMouseEvent* event) {
    try {
        endDrag(event);
    } catch (...) {
    }
}

void Splitter::leaveEvent(QEvent*) {
    endHover();
}

bool Splitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && !m_dragging && (watched == m_pane[0] || watched == m_pane[1])) {
        endHover();
        unsetCursor();
    }
    return QWidget::eventFilter(watched, event);
}

bool Splitter::overBar(const QPointF& pos) const {
    if (!bothPanesBound() || !m_paneVisible[0] || !m_paneVisible[1]) return false;
    const double along = horizontalBar() ? pos.y() : pos.x();
    return along >= m_position && along < static_cast<double>(m_position) + m_barSize;
}

// ---- drag -------------------------------------------------------------------------------------

Qt::CursorShape Splitter::resizeCursor() const {
    return horizontalBar() ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

int Splitter::dragPosition(const QPointF& globalCursor) const {
    const double delta =
        horizontalBar() ? globalCursor.y() - m_dragStartCursor.y() : globalCursor.x() - m_dragStartCursor.x();
    const long long p = m_dragStartPosition + nearest(delta);
    // The cursor cannot be confined on every desktop; the bar is kept inside the control instead.
    const long long highest = std::max<long long>(0, static_cast<long long>(extent()) - m_barSize);
    return clampToInt(std::clamp<long long>(p, 0, highest));
}

QRect Splitter::ghostRect() const {
    return horizontalBar() ? QRect(0, m_position, width(), m_barSize)
                           : QRect(m_position, 0, m_barSize, height());
}

void Splitter::drawDragBar() {
    m_ghost->setGeometry(ghostRect());
    m_ghost->show();
    m_ghost->raise();
}

void Splitter::abortDrag() {
    if (!m_dragging) return;
    // The release will not come: forget the drag and put the bar back where it started.
    m_dragging = false;
    m_ghost->hide();
    m_position = m_dragStartPosition;
    moveControls();
}

void Splitter::startDrag(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!bothPanesBound() || anyPaneFixed()) return;
    // A press a pane did not take comes up to here: only one on the bar drags.
    if (!overBar(event->position())) return;
    abortDrag(); // a press without the release of an earlier one
    float x = static_cast<float>(event->position().x() * kTwipsPerPixel);
    float y = static_cast<float>(event->position().y() * kTwipsPerPixel);
    bool cancel = false;
    emit BeforeSplit(x, y, cancel);
    if (cancel || !bothPanesBound()) return;
    m_dragging = true;
    m_dragStartCursor = event->globalPosition();
    m_dragStartPosition = m_position;
    if (!m_fullDrag) drawDragBar();
}

void Splitter::followMouse(QMouseEvent* event) {
    if (!bothPanesBound()) {
        abortDrag();
        return;
    }
    // Moves over a pane come up here too, when the pane does not take them: the bar's cursor and
    // hover colour hold only over the bar (and during a drag).
    if (!anyPaneFixed() && (m_dragging || overBar(event->position()))) {
        setCursor(resizeCursor());
        if (!m_hover) trackMouseLeave();
    } else {
        unsetCursor();
        endHover();
    }
    if (!m_dragging) return;
    if (!(event->buttons() & Qt::LeftButton)) { // the release went to someone else
        abortDrag();
        return;
    }
    m_position = dragPosition(event->globalPosition());
    applySizeLimits(); // the ghost never shows a place the limits forbid
    if (m_fullDrag)
        moveControls();
    else
        drawDragBar();
}

void Splitter::endDrag(QMouseEvent* event) {
    if (!m_dragging) return;
    if (!bothPanesBound()) {
        abortDrag();
        return;
    }
    m_dragging = false;
    m_ghost->hide();
    m_position = dragPosition(event->globalPosition());
    applySizeLimits();
    moveControls();
    updateProportion();
    emit AfterResize();
}

// ---- hover and painting -----------------------------------------------------------------------

void Splitter::trackMouseLeave() {
    if (!m_userMode) return; // design mode: no hover colour
    m_hover = true;
    m_savedBackColor = m_backColor;
    m_backColor = kColor3DLight;
    update();
}

void Splitter::endHover() {
    if (!m_hover) return;
    m_hover = false;
    m_backColor = m_savedBackColor;
    update();
}

void Splitter::paintBar(QPainter& painter) const {
    if (!bothPanesBound() || !m_paneVisible[0] || !m_paneVisible[1]) return;
    const bool across = horizontalBar(); // the bar runs across the control's width
    const int length = across ? width() : height();
    const int x0 = nonNegative(m_position); // pane 1's extent: first column (row) of the bar
    const int x1 = clampToInt(static_cast<long long>(m_position) + m_barSize); // pane 2's start
    const QPalette& pal = palette();

    auto barLine = [&](int at, std::uint32_t color) {
        const QColor c = oleColorToQColor(color, pal);
        if (across)
            painter.fillRect(QRect(0, at, length, 1), c);
        else
            painter.fillRect(QRect(at, 0, 1, length), c);
    };
    if (m_showBar) {
        barLine(x0, m_colorOuter);
        for (int i = 1; i <= m_barSize - 2; ++i)
            barLine(x0 + i, m_colorInner);
        if (m_barSize > 1) barLine(x1 - 1, m_colorOuter);
    }

    if (m_showGripper) {
        const QColor c1 = oleColorToQColor(m_gripperColor1, pal);
        const QColor c2 = oleColorToQColor(m_gripperColor2, pal);
        // A vertical run of pixels in column x, from row `from` down to (not including) row `to`.
        auto segment = [&](int x, int from, int to, const QColor& c) {
            painter.fillRect(QRect(x, to + 1, 1, from - to), c);
        };
        // Nine marks 60 twips apart, the group centred on the bar's length (540 twips long).
        const long long firstTwips = nearest(length * double(kTwipsPerPixel) / 2.0 - 540 / 2.0);
        const int t = x0;
        for (int k = 0; k < 9; ++k) {
            const int o = clampToInt(nearest(double(firstTwips + 60 * k) / kTwipsPerPixel));
            // Each mark is a 2-by-2 spot in the bar's second and third pixel; hovering swaps its halves.
            if (!across && !m_hover) {
                segment(t + 1, o + 2, o, c1);
                segment(t + 2, o + 1, o, c1);
                segment(t + 2, o + 2, o + 1, c2);
            } else if (!across) {
                segment(t + 2, o + 2, o, c1);
                segment(t + 1, o + 2, o + 1, c1);
                segment(t + 1, o + 1, o, c2);
            } else if (!m_hover) {
                segment(o + 1, t + 2, t, c1);
                segment(o + 2, t + 1, t, c1);
                segment(o + 2, t + 2, t + 1, c2);
            } else {
                segment(o + 2, t + 2, t, c1);
                segment(o + 1, t + 2, t + 1, c1);
                segment(o + 1, t + 1, t, c2);
            }
        }
    }
}

} // namespace vexdal
