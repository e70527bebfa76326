// The dispatch interface `_Splitter`: defaults, the rules of each put with the notifications they
// send to the host's site, the dispatch errors, and persistence through a property bag.
#include "support/SplitterTestSupport.h"

#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

using namespace splitter_test;
namespace D = SplitterDispId;

namespace {

using Expect = std::vector<std::pair<DispId, Variant>>;

// Keys in the order save writes them when every value differs from its default;
// everyKeyRoundTripsInItsOrder compares this list with the bag's keys.
const char* const kSaveOrder[] = {"Control1Name",
                                  "Control2Name",
                                  "Control1Visible",
                                  "Control2Visible",
                                  "Enabled",
                                  "ControlFullDrag",
                                  "SplitterShowBar",
                                  "SplitterShowGripper",
                                  "ControlKeepProportion",
                                  "SplitterOrientation",
                                  "SplitterSize",
                                  "SplitterPosition",
                                  "ControlProportion",
                                  "SplitterColorAussen",
                                  "SplitterColorInnen",
                                  "GripperColor1",
                                  "GripperColor2",
                                  "Control1MinSize",
                                  "Control1MaxSize",
                                  "Control2MinSize",
                                  "Control2MaxSize",
                                  "ScaleMode"};

// Keys in the order load reads them, as RecordingBag records the reads; this order differs from
// the save order, so each list is checked on its own.
const char* const kLoadOrder[] = {"Control1Name",
                                  "Control2Name",
                                  "Control1Visible",
                                  "Control2Visible",
                                  "Control1MinSize",
                                  "Control1MaxSize",
                                  "Control2MinSize",
                                  "Control2MaxSize",
                                  "ControlProportion",
                                  "ControlKeepProportion",
                                  "SplitterOrientation",
                                  "ControlFullDrag",
                                  "Enabled",
                                  "SplitterShowBar",
                                  "SplitterShowGripper",
                                  "SplitterSize",
                                  "SplitterPosition",
                                  "SplitterColorAussen",
                                  "SplitterColorInnen",
                                  "GripperColor1",
                                  "GripperColor2",
                                  "ScaleMode"};

// Checks each (property, value) through the dispatch interface; returns the first mismatch.
QString mismatch(const VexdalSplitter& spl, const Expect& expect) {
    // Compares in the order given and stops at the first difference, so a failure names one
    // property; an empty result means every pair matched.
    for (const auto& [id, want] : expect) {
        const Variant got = spl.get(id);
        if (!(got == want))
            return QStringLiteral("dispid 0x%1: got %2, want %3")
                .arg(quint32(id), 0, 16)
                .arg(describe(got), describe(want));
    }
    return {};
}

// Lists the bag's keys in the order its entries come, which the tests compare with the expected
// write order.
std::vector<std::string> keys(const MemoryPropertyBag& bag) {
    std::vector<std::string> k;
    for (const auto& e : bag.entries())
        k.push_back(e.first);
    return k;
}

} // namespace

class SplitterPropertiesTest : public QObject {
    Q_OBJECT
private slots:
    // A new instance and an instance loaded from a bag without keys must agree on all the common
    // values; loading an empty bag still returns S_OK.
    void newInstanceAndMissingKeysHaveTheirOwnDefaults() {
        // The two default tables differ in SplitterShowBar, ControlKeepProportion and GripperColor2.
        const Expect common = {{D::Control1Name, std::string()},
                               {D::Control2Name, std::string()},
                               {D::Control1Visible, true},
                               {D::Control2Visible, true},
                               {D::Enabled, true},
                               {D::ControlFullDrag, false},
                               {D::SplitterShowGripper, false},
                               {D::SplitterOrientation, std::int32_t(2)},
                               {D::SplitterSize, std::int32_t(4)},
                               {D::SplitterPosition, std::int32_t(0)},
                               {D::ControlProportion, 50.0f},
                               {D::SplitterColorAussen, std::int32_t(0x9D999A)},
                               {D::SplitterColorInnen, std::int32_t(0xFFFFFF)},
                               {D::GripperColor1, std::int32_t(0x9D999A)},
                               {D::Control1MinSize, std::int32_t(21)},
                               {D::Control2MinSize, std::int32_t(21)},
                               {D::Control1MaxSize, std::int32_t(0)},
                               {D::Control2MaxSize, std::int32_t(0)},
                               {D::ScaleMode, std::int16_t(1)}};
        VexdalSplitter fresh = VexdalSplitter::create(activation(), nullptr, nullptr);
        QVERIFY(fresh);
        Expect newOnes = common;
        // The values a new instance starts with for the three properties whose defaults differ.
        newOnes.insert(newOnes.end(), {{D::SplitterShowBar, false},
                                       {D::ControlKeepProportion, false},
                                       {D::GripperColor2, std::int32_t(0xFFFFFF)}});
        QString why = mismatch(fresh, newOnes);
        QVERIFY2(why.isEmpty(), qPrintable(why));

        VexdalSplitter loaded = VexdalSplitter::create(activation(), nullptr, nullptr);
        auto empty = MemoryPropertyBag::create();
        QCOMPARE(loaded.load(empty.get()), S_OK);
        Expect missing = common;
        // The values a load gives when the bag lacks those three keys: the opposite of a new
        // instance in each case.
        missing.insert(missing.end(), {{D::SplitterShowBar, true},
                                       {D::ControlKeepProportion, true},
                                       {D::GripperColor2, std::int32_t(0x9D999A)}});
        why = mismatch(loaded, missing);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    // The edge cases of the interface. Each row: a set-up on a 300 x 200 side-by-side splitter with
    // two bound panes, one put (or another act), the values read back, the property-change
    // notifications the site received for the put, and values a save then writes.
    void edgeCases() {
        using Act = std::function<void(SplitterHost&)>;
        // One row of the table: setup runs before the site is attached so its notifications go
        // unrecorded; act, when given, replaces the put; saved lists keys a later save must write,
        // with their values.
        struct Row {
            const char* name;
            Act setup = {}; // before the site is set
            DispId id = 0;
            Variant value = {};
            Expect expect;
            std::vector<DispId> notes;
            Act act = {}; // instead of the put
            std::vector<std::pair<std::string, Variant>> saved = {};
        };
        // An equal minimum and maximum of 50 make pane 2 fixed, the condition under which the rows
        // accept a bar size of 0.
        auto fixPane2 = [](SplitterHost& h) {
            h.put(D::Control2MinSize, std::int32_t(50));
            h.put(D::Control2MaxSize, std::int32_t(50));
        };
        // NaN lies outside every range and must become 50 like the other out-of-range proportions.
        // In the colour row, the text 2147483670 is 2^31 + 22, above the int32 range, and reads
        // back as the same 32 bits, 0x80000016.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Proportions outside 0..100 become 50 while 0 and 100 stay; an equal proportion, Enabled
        // and refused visible, bar or gripper requests still notify, while equal size, visible,
        // orientation and full-drag puts send nothing. Notifications are compared in order, so
        // ShowBar before Size and MaxSize before MinSize are part of the rules. Putting keep
        // proportion only stores it: the bar stays at 21 instead of moving to 150.
        const std::vector<Row> rows = {
            {.name = "proportion 150 becomes 50",
             .id = D::ControlProportion,
             .value = 150.0f,
             .expect = {{D::ControlProportion, 50.0f}},
             .notes = {D::ControlProportion}},
            {.name = "proportion -1 becomes 50",
             .id = D::ControlProportion,
             .value = -1.0f,
             .expect = {{D::ControlProportion, 50.0f}},
             .notes = {D::ControlProportion}},
            {.name = "proportion NaN becomes 50",
             .id = D::ControlProportion,
             .value = nan,
             .expect = {{D::ControlProportion, 50.0f}},
             .notes = {D::ControlProportion}},
            {.name = "proportion 0 stays",
             .id = D::ControlProportion,
             .value = 0.0f,
             .expect = {{D::ControlProportion, 0.0f}},
             .notes = {D::ControlProportion}},
            {.name = "proportion 100 stays",
             .id = D::ControlProportion,
             .value = std::int32_t(100),
             .expect = {{D::ControlProportion, 100.0f}},
             .notes = {D::ControlProportion}},
            {.name = "proportion equal is still a put",
             .setup = [](SplitterHost& h) { h.put(D::ControlProportion, 50.0f); },
             .id = D::ControlProportion,
             .value = 50.0f,
             .expect = {{D::ControlProportion, 50.0f}},
             .notes = {D::ControlProportion}},
            {.name = "size -5 without a fixed pane becomes 1",
             .id = D::SplitterSize,
             .value = std::int32_t(-5),
             .expect = {{D::SplitterSize, std::int32_t(1)}},
             .notes = {D::SplitterSize}},
            {.name = "size -5 with a fixed pane becomes 0 and hides the bar",
             .setup =
                 [&](SplitterHost& h) {
                     fixPane2(h);
                     // The bar is shown first so the row can see the size-0 put switch it off and
                     // announce that before the size itself.
                     h.put(D::SplitterShowBar, true);
                 },
             .id = D::SplitterSize,
             .value = std::int32_t(-5),
             .expect = {{D::SplitterSize, std::int32_t(0)}, {D::SplitterShowBar, false}},
             .notes = {D::SplitterShowBar, D::SplitterSize}},
            {.name = "size equal is ignored",
             .id = D::SplitterSize,
             .value = std::int32_t(4),
             .expect = {{D::SplitterSize, std::int32_t(4)}},
             .notes = {}},
            {.name = "bar shown while size is 0 stays off",
             .setup =
                 [&](SplitterHost& h) {
                     fixPane2(h);
                     // With pane 2 fixed, the size of 0 is accepted; the row then checks that a
                     // later request to show the bar cannot turn it back on.
                     h.put(D::SplitterSize, std::int32_t(0));
                 },
             .id = D::SplitterShowBar,
             .value = true,
             .expect = {{D::SplitterShowBar, false}},
             .notes = {D::SplitterShowBar}},
            {.name = "gripper shown while size is 0 stays off",
             .setup =
                 [&](SplitterHost& h) {
                     fixPane2(h);
                     h.put(D::SplitterSize, std::int32_t(0));
                 },
             .id = D::SplitterShowGripper,
             .value = true,
             .expect = {{D::SplitterShowGripper, false}},
             .notes = {D::SplitterShowGripper}},
            {.name = "pane 1 hidden while pane 2 is hidden stays visible",
             .setup = [](SplitterHost& h) { h.put(D::Control2Visible, false); },
             .id = D::Control1Visible,
             .value = false,
             .expect = {{D::Control1Visible, true}, {D::Control2Visible, false}},
             .notes = {D::Control1Visible}},
            {.name = "pane 2 hidden",
             .id = D::Control2Visible,
             .value = false,
             .expect = {{D::Control2Visible, false}},
             .notes = {D::Control2Visible}},
            {.name = "visible equal is ignored",
             .id = D::Control1Visible,
             .value = true,
             .expect = {},
             .notes = {}},
            {.name = "maximum 0 under minimum 21 clears the minimum: the pane is fixed",
             .setup = [](SplitterHost& h) { h.put(D::Control1MaxSize, std::int32_t(500)); },
             .id = D::Control1MaxSize,
             .value = std::int32_t(0),
             .expect = {{D::Control1MinSize, std::int32_t(0)}, {D::Control1MaxSize, std::int32_t(0)}},
             .notes = {D::Control1MinSize, D::Control1MaxSize}},
            {.name = "maximum below minimum lowers the minimum",
             .setup = [](SplitterHost& h) { h.put(D::Control2MinSize, std::int32_t(80)); },
             .id = D::Control2MaxSize,
             .value = std::int32_t(60),
             .expect = {{D::Control2MinSize, std::int32_t(60)}, {D::Control2MaxSize, std::int32_t(60)}},
             .notes = {D::Control2MinSize, D::Control2MaxSize}},
            {.name = "minimum 300 over maximum 200 raises the maximum",
             .setup = [](SplitterHost& h) { h.put(D::Control1MaxSize, std::int32_t(200)); },
             .id = D::Control1MinSize,
             .value = std::int32_t(300),
             .expect = {{D::Control1MinSize, std::int32_t(300)}, {D::Control1MaxSize, std::int32_t(300)}},
             .notes = {D::Control1MaxSize, D::Control1MinSize}},
            {.name = "minimum 300 with no maximum leaves it 0",
             .id = D::Control1MinSize,
             .value = std::int32_t(300),
             .expect = {{D::Control1MinSize, std::int32_t(300)}, {D::Control1MaxSize, std::int32_t(0)}},
             .notes = {D::Control1MinSize}},
            {.name = "orientation out of range is stored",
             .id = D::SplitterOrientation,
             .value = std::int32_t(7),
             .expect = {{D::SplitterOrientation, std::int32_t(7)}},
             .notes = {D::SplitterOrientation}},
            {.name = "orientation equal is ignored",
             .id = D::SplitterOrientation,
             .value = std::int32_t(2),
             .expect = {},
             .notes = {}},
            {.name = "position 0 is not announced",
             .setup = [](SplitterHost& h) { h.put(D::SplitterPosition, std::int32_t(100)); },
             .id = D::SplitterPosition,
             .value = std::int32_t(0),
             .expect = {{D::SplitterPosition, std::int32_t(150)}},
             .notes = {}},
            {.name = "position is announced",
             .id = D::SplitterPosition,
             .value = std::int32_t(120),
             .expect = {{D::SplitterPosition, std::int32_t(120)}},
             .notes = {D::SplitterPosition}},
            {.name = "keep proportion stores only",
             .id = D::ControlKeepProportion,
             .value = true,
             .expect = {{D::ControlKeepProportion, true}, {D::SplitterPosition, std::int32_t(21)}},
             .notes = {D::ControlKeepProportion}},
            {.name = "colour takes a signed or unsigned pattern",
             .id = D::SplitterColorAussen,
             .value = std::string("2147483670"),
             .expect = {{D::SplitterColorAussen, std::int32_t(0x80000016)}},
             .notes = {D::SplitterColorAussen}},
            {.name = "full drag",
             .id = D::ControlFullDrag,
             .value = true,
             .expect = {{D::ControlFullDrag, true}},
             .notes = {D::ControlFullDrag}},
            {.name = "full drag equal is ignored",
             .id = D::ControlFullDrag,
             .value = false,
             .expect = {},
             .notes = {}},
            {.name = "enabled has no equality test",
             .id = D::Enabled,
             .value = true,
             .expect = {{D::Enabled, true}},
             .notes = {D::Enabled}},
            {.name = "scale mode stores only",
             .id = D::ScaleMode,
             .value = std::int32_t(3),
             .expect = {{D::ScaleMode, std::int16_t(3)}},
             .notes = {D::ScaleMode}},
            {.name = "swap false still exchanges, with name notifications only",
             .id = D::SwapControls,
             .value = false,
             .expect = {{D::Control1Name, std::string("picFiles")},
                        {D::Control2Name, std::string("tvwPL")},
                        {D::SwapControls, false}},
             .notes = {D::Control1Name, D::Control2Name}},
            {.name = "a stored fraction of 1.2 reads as 100 and leaves 1",
             // Pane 1's minimum wins over the 300-pixel extent: the bar ends up at 360.
             .setup =
                 [](SplitterHost& h) {
                     h.put(D::Control1MinSize, std::int32_t(360));
                     h.put(D::SplitterPosition, std::int32_t(100));
                     // The bar at 360 makes the saved fraction 360 / 300 = 1.2, beyond the 0..1
                     // range a load accepts.
                     auto bag = MemoryPropertyBag::create();
                     h.spl.save(bag.get());
                     QCOMPARE(*bag->find("ControlProportion"), Variant(1.2f));
                 },
             .expect = {{D::ControlProportion, 100.0f}},
             .notes = {},
             .act = [](SplitterHost& h) { h.spl.get(D::ControlProportion); },
             .saved = {{"ControlProportion", 1.0f}}},
            {.name = "a new instance saved and loaded keeps its False values",
             .expect = {{D::SplitterShowBar, false},
                        {D::ControlKeepProportion, false},
                        {D::GripperColor2, std::int32_t(0xFFFFFF)}},
             .notes = {},
             .act =
                 [](SplitterHost& h) {
                     auto bag = MemoryPropertyBag::create();
                     // Saving a new instance writes the three keys whose new-instance and
                     // missing-key defaults differ, so loading that bag back keeps the
                     // new-instance values.
                     h.spl.save(bag.get());
                     h.spl.load(bag.get());
                 }},
            {.name = "a bag without the keys gives the other defaults",
             .expect = {{D::SplitterShowBar, true},
                        {D::ControlKeepProportion, true},
                        {D::GripperColor2, std::int32_t(0x9D999A)}},
             .notes = {},
             .act =
                 [](SplitterHost& h) {
                     auto bag = MemoryPropertyBag::create();
                     // An empty bag makes load fall back to the missing-key defaults for all
                     // three.
                     h.spl.load(bag.get());
                 }},
        };
        // Each row gets its own host, so one row's puts cannot carry over into the next.
        for (const Row& row : rows) {
            SplitterHost h;
            // RecordingSite collects the dispatch ids the control announces as changed.
            auto site = RecordingSite::create();
            // The site interface is reached by querying the dispatch object, as a container would.
            auto withSite = ComPtr<IDispatch>(h.spl.dispatch()).as<IObjectWithSite>(IID_IObjectWithSite);
            QVERIFY(withSite);
            // In the position-0 row, setup places the bar at 100 so the later put of 0 visibly
            // moves it to 300 / 2 = 150, with no notification.
            if (row.setup) row.setup(h);
            // Attached after setup, so the recorded changes are only those of the row's put or
            // act.
            QCOMPARE(withSite->setSite(site.get()), S_OK);
            if (row.act)
                row.act(h);
            else
                QVERIFY2(succeeded(h.put(row.id, row.value)), row.name);
            // Exact vector comparison: both which notifications arrive and their order must match.
            QVERIFY2(site->changes == row.notes, row.name);
            const QString why = mismatch(h.spl, row.expect);
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name), why)));
            if (!row.saved.empty()) {
                auto bag = MemoryPropertyBag::create();
                h.spl.save(bag.get());
                for (const auto& [key, value] : row.saved)
                    QVERIFY2(bag->find(key) && *bag->find(key) == value, row.name);
            }
            // Detaches the site before the row's host and site go out of scope.
            withSite->setSite(nullptr);
        }
    }

    // Setting the widget's Qt properties applies the same rules as dispatch puts: -5 becomes 1 and
    // 150 becomes 50. Control1 takes a widget pointer and binds it, and setProperty returns false
    // for the read-only Control1Name.
    void qtPropertiesRunTheSameRules() {
        SplitterHost h;
        QWidget* w = h.widget();
        QVERIFY(w->setProperty("SplitterSize", -5));
        QCOMPARE(w->property("SplitterSize").toInt(), 1);
        QVERIFY(w->setProperty("ControlProportion", 150.0f));
        QCOMPARE(w->property("ControlProportion").toFloat(), 50.0f);
        QCOMPARE(w->property("Control1Name").toString(), QStringLiteral("tvwPL"));
        QVERIFY(w->setProperty("Control1", QVariant::fromValue<QWidget*>(h.pane2)));
        QCOMPARE(h.spl.control1(), h.pane2);
        QVERIFY(!w->setProperty("Control1Name", QStringLiteral("x"))); // read-only
    }

    // An unknown id, a put on a read-only name, a put by reference on a value property and a
    // property get on a method all give DISP_E_MEMBERNOTFOUND; a wrongly typed argument gives
    // DISP_E_TYPEMISMATCH, and a wrong number of arguments DISP_E_BADPARAMCOUNT.
    void dispatchErrors() {
        SplitterHost h;
        IDispatch* d = h.spl.dispatch();
        Variant v = std::int32_t(1);
        Variant text = std::string("abc");
        Variant result;
        QCOMPARE(hr(d->invoke(0x12345, InvokeKind::PropertyGet, nullptr, 0, &result)),
                 hr(DISP_E_MEMBERNOTFOUND));
        QCOMPARE(hr(d->invoke(D::Control1Name, InvokeKind::PropertyPut, &v, 1, nullptr)),
                 hr(DISP_E_MEMBERNOTFOUND));
        QCOMPARE(hr(d->invoke(D::SplitterSize, InvokeKind::PropertyPutRef, &v, 1, nullptr)),
                 hr(DISP_E_MEMBERNOTFOUND));
        QCOMPARE(hr(d->invoke(D::UserControl_Resize, InvokeKind::PropertyGet, nullptr, 0, &result)),
                 hr(DISP_E_MEMBERNOTFOUND));
        // The text "abc" does not read as a number, unlike the text "7" a load accepts, so this
        // put is refused.
        QCOMPARE(hr(d->invoke(D::SplitterSize, InvokeKind::PropertyPut, &text, 1, nullptr)),
                 hr(DISP_E_TYPEMISMATCH));
        QCOMPARE(hr(d->invoke(D::Control1, InvokeKind::PropertyPutRef, &v, 1, nullptr)),
                 hr(DISP_E_TYPEMISMATCH));
        // A put with no argument counts as a wrong count, as does one argument passed to the
        // resize method.
        QCOMPARE(hr(d->invoke(D::SplitterSize, InvokeKind::PropertyPut, nullptr, 0, nullptr)),
                 hr(DISP_E_BADPARAMCOUNT));
        QCOMPARE(hr(d->invoke(D::UserControl_Resize, InvokeKind::Method, &v, 1, nullptr)),
                 hr(DISP_E_BADPARAMCOUNT));
        QCOMPARE(h.spl.getInt(D::SplitterSize), 4); // the failed put changed nothing

        DispId id = 0;
        // Name lookup ignores case: the all-lowercase name still resolves.
        QCOMPARE(d->getIdOfName("splitterposition", &id), S_OK);
        QCOMPARE(id, D::SplitterPosition);
        QCOMPARE(hr(d->getIdOfName("NoSuchMember", &id)), hr(DISP_E_UNKNOWNNAME));

        // A widget the splitter lies in cannot become its pane.
        QCOMPARE(hr(h.spl.setControl1(&h.host)), hr(E_INVALIDARG));
        // The host window and the splitter's own widget both contain the splitter; both are
        // refused, and pane 1 keeps its control.
        QCOMPARE(hr(h.spl.setControl1(h.widget())), hr(E_INVALIDARG));
        QCOMPARE(h.spl.control1(), h.pane1);
    }

    void saveWritesOnlyWhatDiffersFromTheDefault() {
        // A new instance: the two visible flags always, and the three values where new and saved defaults
        // differ.
        VexdalSplitter fresh = VexdalSplitter::create(activation(), nullptr, nullptr);
        auto bag = MemoryPropertyBag::create();
        QCOMPARE(fresh.save(bag.get()), S_OK);
        // The five keys appear in their kSaveOrder positions, with every other key left out.
        const std::vector<std::string> expected = {"Control1Visible", "Control2Visible", "SplitterShowBar",
                                                   "ControlKeepProportion", "GripperColor2"};
        QCOMPARE(keys(*bag), expected);
        // SplitterShowBar is written as false because a missing key would load as true.
        QCOMPARE(*bag->find("SplitterShowBar"), Variant(false));
        QCOMPARE(*bag->find("GripperColor2"), Variant(std::int32_t(0xFFFFFF)));
    }

    // Every property gets a non-default value so save writes all 22 keys; each maximum is put
    // after its minimum and lies above it, so no limit rule changes a value.
    void everyKeyRoundTripsInItsOrder() {
        SplitterHost h(400, 300);
        const std::vector<std::pair<DispId, Variant>> puts = {
            {D::Control2Visible, false},
            {D::Enabled, false},
            {D::ControlFullDrag, true},
            {D::SplitterShowBar, false},
            {D::SplitterShowGripper, true},
            {D::ControlKeepProportion, false},
            {D::SplitterOrientation, std::int32_t(1)},
            {D::SplitterSize, std::int32_t(6)},
            {D::Control1MinSize, std::int32_t(30)},
            {D::Control1MaxSize, std::int32_t(250)},
            {D::Control2MinSize, std::int32_t(40)},
            {D::Control2MaxSize, std::int32_t(260)},
            {D::SplitterPosition, std::int32_t(120)},
            {D::SplitterColorAussen, std::int32_t(0x112233)},
            {D::SplitterColorInnen, std::int32_t(0x445566)},
            {D::GripperColor1, std::int32_t(0x778899)},
            {D::GripperColor2, std::int32_t(0x0000FF)},
            {D::ScaleMode, std::int16_t(3)}};
        for (const auto& [id, v] : puts)
            QVERIFY(succeeded(h.put(id, v)));

        auto bag = MemoryPropertyBag::create();
        QCOMPARE(h.spl.save(bag.get()), S_OK);
        std::vector<std::string> order(std::begin(kSaveOrder), std::end(kSaveOrder));
        QCOMPARE(keys(*bag), order);
        QCOMPARE(*bag->find("ControlProportion"), Variant(0.4f)); // the fraction 120 / 300
        QCOMPARE(*bag->find("Control1Name"), Variant(std::string("tvwPL")));

        // RecordingBag serves the saved entries and records each key load reads, giving the order
        // compared with kLoadOrder.
        auto recording = RecordingBag::create(bag->entries());
        // A fresh instance with no parent window, so everything it reports afterwards comes from
        // the bag.
        VexdalSplitter copy = VexdalSplitter::create(activation(), nullptr, nullptr);
        QCOMPARE(copy.load(recording.get()), S_OK);
        std::vector<std::string> loadOrder(std::begin(kLoadOrder), std::end(kLoadOrder));
        QCOMPARE(recording->reads, loadOrder);

        // Besides every put value, the copy must report the saved names and the fraction 0.4 read
        // back as 40 per cent.
        Expect all = {{D::Control1Name, std::string("tvwPL")},
                      {D::Control2Name, std::string("picFiles")},
                      {D::ControlProportion, 40.0f}};
        for (const auto& p : puts)
            all.push_back(p);
        QString why = mismatch(copy, all);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(!copy.widget()->isEnabled()); // the window follows the loaded flag
        QVERIFY(!copy.control1());            // names are remembered, nothing is bound from them
    }

    // Load stores values without the put rules or their notifications, but still forces each into
    // its allowed range.
    void loadingStoresWithoutPutRulesButWithinRange() {
        struct Row {
            const char* name;
            MemoryPropertyBag::Entries entries;
            Expect expect;
        };
        // Traces: a fraction outside 0..1 becomes 50 per cent and 1 reads as 100; size -3 becomes
        // 1; with pane 2's minimum and maximum both 0 a size of 0 stays and switches bar and
        // gripper off; with both panes hidden pane 1 is shown again; a maximum below the minimum
        // is raised to 90, where a put would lower the minimum; unreadable text keeps the default
        // while "7" and "False" convert.
        const std::vector<Row> rows = {
            // No put rule: a maximum of 0 under a minimum of 21 does not clear the minimum, no limits move P.
            {"no put rule",
             {{"Control1MaxSize", std::int32_t(0)}, {"SplitterPosition", std::int32_t(5)}},
             {{D::Control1MinSize, std::int32_t(21)}, {D::SplitterPosition, std::int32_t(5)}}},
            {"fraction outside 0..1", {{"ControlProportion", 1.5f}}, {{D::ControlProportion, 50.0f}}},
            {"fraction below 0", {{"ControlProportion", -0.1f}}, {{D::ControlProportion, 50.0f}}},
            {"fraction 1 stays", {{"ControlProportion", 1.0f}}, {{D::ControlProportion, 100.0f}}},
            {"negative size", {{"SplitterSize", std::int32_t(-3)}}, {{D::SplitterSize, std::int32_t(1)}}},
            {"size 0 with a fixed pane turns the bar off",
             {{"SplitterSize", std::int32_t(0)},
              {"Control2MinSize", std::int32_t(0)},
              {"SplitterShowBar", true},
              {"SplitterShowGripper", true}},
             {{D::SplitterSize, std::int32_t(0)},
              {D::SplitterShowBar, false},
              {D::SplitterShowGripper, false}}},
            {"both panes hidden",
             {{"Control1Visible", false}, {"Control2Visible", false}},
             {{D::Control1Visible, true}, {D::Control2Visible, false}}},
            {"maximum below minimum",
             {{"Control2MinSize", std::int32_t(90)}, {"Control2MaxSize", std::int32_t(50)}},
             {{D::Control2MinSize, std::int32_t(90)}, {D::Control2MaxSize, std::int32_t(90)}}},
            {"orientation stored as saved",
             {{"SplitterOrientation", std::int32_t(0)}},
             {{D::SplitterOrientation, std::int32_t(0)}}},
            {"unreadable values take the default",
             {{"SplitterSize", std::string("wide")}, {"Enabled", std::string("maybe")}},
             {{D::SplitterSize, std::int32_t(4)}, {D::Enabled, true}}},
            {"text values that read as numbers",
             {{"SplitterSize", std::string("7")}, {"Enabled", std::string("False")}},
             {{D::SplitterSize, std::int32_t(7)}, {D::Enabled, false}}},
        };
        // Each row loads into a fresh host with two bound panes, where any layout pass would show
        // up as an AfterResize.
        for (const Row& row : rows) {
            SplitterHost h;
            // Reset so that only passes caused by the load are counted.
            h.afterResize = 0;
            auto bag = MemoryPropertyBag::create(row.entries);
            // Load returns S_OK for every row, including those with unreadable values.
            QCOMPARE(h.spl.load(bag.get()), S_OK);
            const QString why = mismatch(h.spl, row.expect);
            QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name), why)));
            QVERIFY2(h.afterResize == 0, row.name); // loading runs no layout pass
        }
    }
};

// QTEST_MAIN creates the application object and runs every test slot of the class.
QTEST_MAIN(SplitterPropertiesTest)
#include "SplitterPropertiesTest.moc"
