// The program's side: the embedded manifest, activation by ProgID and class id from the program
// folder only, and one splitter taken the whole way the window takes it.
#include "support/SplitterTestSupport.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstring>
#include <dlfcn.h>

using namespace splitter_test;
namespace D = SplitterDispId;

namespace {

// Builds a manifest with a single class whose file name is the only variable part, so each case
// can test how activation treats the named module. The class id and ProgID match the ones the
// tests look up.
QByteArray manifestNaming(const QByteArray& file) {
    return "<?xml version=\"1.0\"?><assembly manifestVersion=\"1.0\"><file name=\"" + file +
           "\"><comClass clsid=\"{0B6DCA47-C4E4-4114-A7A5-AFDCD5905475}\" progid=\"Vexdal.Splitter\" "
           "threadingModel=\"Apartment\"/></file></assembly>";
}

} // namespace

// Most tests go through the shared activation() object, which holds the embedded manifest; cases
// that need their own manifest or module folder build a private ComActivation from literal XML.
class SplitterActivationTest : public QObject {
    Q_OBJECT
private slots:
    // The embedded manifest must parse cleanly and list exactly one class, carrying its file,
    // threading model and type library data.
    void embeddedManifestNamesTheSplitter() {
        ComActivation& a = activation();
        QVERIFY2(a.manifestError().empty(), a.manifestError().c_str());
        QCOMPARE(a.classes().size(), std::size_t(1));
        const ComActivation::ClassEntry* e = a.findByProgId("vexdal.splitter"); // ProgIDs ignore case
        QVERIFY(e);
        QCOMPARE(e->file, std::string("libvexdal.so"));
        QVERIFY(e->classId == CLSID_Splitter);
        QCOMPARE(e->threadingModel, std::string("Apartment"));
        QVERIFY(e->typeLibId == LIBID_Vexdal);
        QCOMPARE(e->typeLibVersion, std::string("1.2"));
        // Both lookups must return the same entry pointer, so ProgID and class-id searches read
        // one shared table of ClassEntry records.
        QCOMPARE(a.findByClassId(CLSID_Splitter), e);
        // A GUID that is not a listed class id must yield null rather than some other entry.
        QVERIFY(!a.findByClassId(IID_SplitterEvents));
    }

    // Each row breaks one rule: XML that does not parse, a root other than assembly, a comClass
    // outside any file, a truncated clsid, and a file with no name.
    void malformedManifests_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not xml") << QByteArray("<assembly><file name=\"a.so\">");
        QTest::newRow("wrong root") << QByteArray("<manifest/>");
        QTest::newRow("class outside a file") << QByteArray(
            "<assembly><comClass clsid=\"{0B6DCA47-C4E4-4114-A7A5-AFDCD5905475}\"/></assembly>");
        QTest::newRow("bad class id")
            << QByteArray("<assembly><file name=\"a.so\"><comClass clsid=\"{0B6DCA47}\"/></file></assembly>");
        QTest::newRow("file without name") << QByteArray(
            "<assembly><file><comClass clsid=\"{0B6DCA47-C4E4-4114-A7A5-AFDCD5905475}\"/></file></assembly>");
    }
    void malformedManifests() {
        QFETCH(QByteArray, xml);
        // Constructing from bad XML does not throw; the failure shows up in manifestError() and
        // leaves the class list empty.
        ComActivation a(xml);
        QVERIFY(!a.manifestError().empty());
        QVERIFY(a.classes().empty());
        void* out = nullptr;
        // With no classes listed, a ProgID that would otherwise be valid fails as not registered,
        // and the out pointer stays null.
        QCOMPARE(hr(a.createInstance("Vexdal.Splitter", IID_SplitterDispatch, &out)),
                 hr(REGDB_E_CLASSNOTREG));
        QVERIFY(!out);
    }

    void createsByProgIdAndByClassId() {
        ComActivation& a = activation();
        ComPtr<IDispatch> byName, byId;
        // Two creations from one activation must give distinct objects, so each call makes a new
        // instance rather than handing back a shared one.
        QCOMPARE(hr(a.createInstance("Vexdal.Splitter", IID_SplitterDispatch, byName.putVoid())), hr(S_OK));
        QCOMPARE(hr(a.createInstance(CLSID_Splitter, IID_SplitterDispatch, byId.putVoid())), hr(S_OK));
        QVERIFY(byName && byId && byName.get() != byId.get());
        QVERIFY(a.lastError().empty());

        void* out = nullptr;
        // An unknown ProgID and a GUID that is a library id rather than a class id both fail as
        // not registered, and each failure fills lastError.
        QCOMPARE(hr(a.createInstance("Vexdal.Other", IID_SplitterDispatch, &out)), hr(REGDB_E_CLASSNOTREG));
        QCOMPARE(hr(a.createInstance(LIBID_Vexdal, IID_SplitterDispatch, &out)), hr(REGDB_E_CLASSNOTREG));
        QVERIFY(!a.lastError().empty());
        QVERIFY(!out);
    }

    void loadsOnlyFromTheModuleFolder() {
        // The library is loaded in this process already and lies in the build folder; an empty module
        // folder must still fail: nothing is looked up anywhere else.
        TempTree empty;
        ComActivation a(manifestNaming("libvexdal.so"));
        // The library is already mapped in the process, yet that copy must not satisfy a lookup in
        // a folder that lacks it.
        a.setModuleFolder(empty.root());
        void* out = nullptr;
        QCOMPARE(hr(a.createInstance("Vexdal.Splitter", IID_SplitterDispatch, &out)),
                 hr(ComActivation::kModuleNotFound));
        QVERIFY(!out);
        // The message must name the folder that was searched.
        QVERIFY(a.lastError().find(empty.root()) != std::string::npos);

        // A relative folder is no program folder.
        a.setModuleFolder("relative/dir");
        QCOMPARE(hr(a.createInstance("Vexdal.Splitter", IID_SplitterDispatch, &out)),
                 hr(ComActivation::kModuleNotFound));

        // Names that would leave the folder are refused before anything is loaded.
        const std::string build = qEnvironmentVariable("QUOLMAR_BUILD_DIR").toStdString();
        // The names are a parent reference, an absolute path, a bare "..", and a subfolder. Each
        // is refused with kModuleNotFound even though the build folder holds the real library.
        for (const QByteArray& name :
             {QByteArray("../libvexdal.so"), QByteArray(build.c_str()) + "/libvexdal.so", QByteArray(".."),
              QByteArray("sub/libvexdal.so")}) {
            ComActivation bad(manifestNaming(name));
            bad.setModuleFolder(build);
            QCOMPARE(hr(bad.createInstance("Vexdal.Splitter", IID_SplitterDispatch, &out)),
                     hr(ComActivation::kModuleNotFound));
        }

        // A library without the entry point (the C library under another name).
        TempTree other;
        // dladdr on strlen gives the path of the loaded C library: a real shared object that lacks
        // the splitter's entry point.
        Dl_info libc{};
        QVERIFY(::dladdr(reinterpret_cast<void*>(&::strlen), &libc) && libc.dli_fname);
        // The link carries the expected file name. The result is therefore kEntryPointNotFound
        // rather than kModuleNotFound, showing the file was opened and only the symbol lookup
        // failed.
        QVERIFY(QFile::link(QString::fromLocal8Bit(libc.dli_fname),
                            QString::fromStdString(other.root()) + QStringLiteral("/libvexdal.so")));
        ComActivation noEntry(manifestNaming("libvexdal.so"));
        noEntry.setModuleFolder(other.root());
        QCOMPARE(hr(noEntry.createInstance("Vexdal.Splitter", IID_SplitterDispatch, &out)),
                 hr(ComActivation::kEntryPointNotFound));

        // The folder decides which file serves: a copy elsewhere is loaded from there.
        TempTree folder;
        QVERIFY(QFile::copy(qEnvironmentVariable("QUOLMAR_BUILD_DIR") + QStringLiteral("/libvexdal.so"),
                            QString::fromStdString(folder.root()) + QStringLiteral("/libvexdal.so")));
        ComActivation copy(manifestNaming("libvexdal.so"));
        copy.setModuleFolder(folder.root());
        ComPtr<IDispatch> fromCopy;
        // Success from a copy in a temporary folder shows that the set module folder decides which
        // file is loaded.
        QCOMPARE(hr(copy.createInstance("Vexdal.Splitter", IID_SplitterDispatch, fromCopy.putVoid())),
                 hr(S_OK));
        QVERIFY(fromCopy);

        // One that every user may write is refused, like one that is missing.
        TempTree open;
        const QString openCopy = QString::fromStdString(open.root()) + QStringLiteral("/libvexdal.so");
        QVERIFY(QFile::copy(qEnvironmentVariable("QUOLMAR_BUILD_DIR") + QStringLiteral("/libvexdal.so"),
                            openCopy));
        // Only the write-for-others bit is added, so this permission alone turns a working copy
        // into a refusal with its own message.
        QVERIFY(QFile::setPermissions(openCopy, QFile::permissions(openCopy) | QFile::WriteOther));
        ComActivation refused(manifestNaming("libvexdal.so"));
        refused.setModuleFolder(open.root());
        QCOMPARE(hr(refused.createInstance("Vexdal.Splitter", IID_SplitterDispatch, &out)),
                 hr(ComActivation::kModuleNotFound));
        QVERIFY2(refused.lastError().find("can be written by every user") != std::string::npos,
                 refused.lastError().c_str());
    }

    // One splitter the whole way: manifest, entry points, two panes, a drag, rebinding, the bag.
    void theWindowsRoad() {
        QWidget window;
        window.resize(640, 480);
        window.show();
        std::string error;
        // create parents the control's widget to the window; on failure the reason goes into
        // error.
        VexdalSplitter spl = VexdalSplitter::create(activation(), &window, &error);
        QVERIFY2(spl, error.c_str());
        QCOMPARE(spl.widget()->parentWidget(), &window);
        spl.widget()->setGeometry(0, 0, 400, 300);
        spl.widget()->show();

        auto* tree = new QWidget(&window);
        tree->setObjectName(QStringLiteral("tvwPL"));
        auto* info = new QWidget(&window);
        info->setObjectName(QStringLiteral("picVorschau"));
        int afterResize = 0;
        // The handler is registered before the panes are set. Binding both controls must raise
        // exactly one AfterResize, not one per pane.
        QCOMPARE(spl.onAfterResize([&] { ++afterResize; }), S_OK);
        QCOMPARE(spl.setControl1(tree), S_OK);
        QCOMPARE(spl.setControl2(info), S_OK);
        QCOMPARE(afterResize, 1);
        // The 100-pixel minimum for pane 2 caps the bar. With a 400-pixel widget and a 4-pixel
        // bar, the furthest position is 400 - 100 - 4 = 296.
        QCOMPARE(spl.put(D::Control2MinSize, std::int32_t(100)), S_OK);
        QCOMPARE(spl.put(D::SplitterPosition, std::int32_t(150)), S_OK);

        // A press at x 151 lies on the bar, which covers 150 to 153. The release at 351 would move
        // the bar 200 pixels to 350, but it is clamped to 296.
        QTest::mousePress(spl.widget(), Qt::LeftButton, {}, QPoint(151, 100));
        QTest::mouseMove(spl.widget(), QPoint(251, 100));
        QTest::mouseRelease(spl.widget(), Qt::LeftButton, {}, QPoint(351, 100));
        QCOMPARE(spl.getInt(D::SplitterPosition), 296); // 400 - 100 - 4
        // The proportion is position over width as a float percentage: 296 / 400 * 100 = 74.
        QCOMPARE(spl.get(D::ControlProportion), Variant(float(296.0 / 400) * 100.0f));
        // Pane 2 starts right after the bar at 296 + 4 = 300 and keeps exactly its 100-pixel
        // minimum.
        QCOMPARE(info->geometry(), QRect(300, 0, 100, 300));

        auto* files = new QWidget(&window);
        files->setObjectName(QStringLiteral("lvwFiles"));
        // Rebinding pane 2 hides the widget it replaces and places the new one where the old one
        // was.
        QCOMPARE(spl.setControl2(files), S_OK);
        QVERIFY(!info->isVisible());
        QCOMPARE(files->geometry(), QRect(300, 0, 100, 300));

        auto bag = MemoryPropertyBag::create();
        // The state goes into an in-memory bag; a second splitter loading it must restore the
        // position, the minimum size and pane 2's object name.
        QCOMPARE(spl.save(bag.get()), S_OK);
        VexdalSplitter second = VexdalSplitter::create(activation(), &window, &error);
        QCOMPARE(second.load(bag.get()), S_OK);
        QCOMPARE(second.getInt(D::SplitterPosition), 296);
        QCOMPARE(second.getInt(D::Control2MinSize), 100);
        QCOMPARE(second.get(D::Control2Name), Variant(std::string("lvwFiles")));
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test function.
QTEST_MAIN(SplitterActivationTest)
#include "SplitterActivationTest.moc"
