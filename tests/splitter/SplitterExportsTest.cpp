// The library's boundary: exactly four exported entry points, the class factory they hand out, when
// the library may be unloaded, the per-user registration file, and no exception leaking out.
#include "support/SmallTmpfs.h"
#include "support/SplitterTestSupport.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <dlfcn.h>
#include <set>
#include <stdexcept>
#include <thread>

using namespace splitter_test;

namespace {

// The tests load the library from the directory named by QUOLMAR_BUILD_DIR, so the test run must
// set that variable; both nm and dlopen read this path.
QString libraryPath() {
    return qEnvironmentVariable("QUOLMAR_BUILD_DIR") + QStringLiteral("/libvexdal.so");
}

// Delivers every queued deferred deletion at once, for all objects. Released controls and
// factories can still count as live until this runs, so each DllCanUnloadNow check that expects
// S_OK comes after a flush.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Records whether the variable was set, and its old value, before changing it. A null value
    // unsets the variable, while an empty but non-null one sets it to the empty string;
    // registrationWithoutAHomeFails relies on the null case to remove HOME.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)) {
        m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Restores what the constructor found: a variable that was set gets its old value back, even
    // an empty one, and one that was not set is removed, so later tests see the original
    // environment.
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    // Kept apart from m_old so the destructor can tell an unset variable from one set to an empty
    // value.
    bool m_had;
    QByteArray m_old;
};

// Throws from a slot connected straight to the control's signal: the throw happens inside the library's
// call stack.
class Thrower : public QObject {
    Q_OBJECT
public slots:
    // Connected with Qt::DirectConnection, so the throw unwinds through whatever code emitted the
    // signal.
    void boom() { throw std::runtime_error("host failure"); }
};

} // namespace

// QTest runs each private slot as one test, in declaration order; a slot ending in _data fills the
// rows for the slot of the same name.
class SplitterExportsTest : public QObject {
    Q_OBJECT
private slots:
    // Lists the dynamic symbols the library defines and requires that set to equal the four entry
    // points exactly, so an extra export fails just as a missing one does.
    void exportsOnlyTheFourEntryPoints() {
        const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
        if (nm.isEmpty()) QSKIP("nm is not installed");
        QProcess p;
        p.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"), libraryPath()});
        // Waits at most 30 seconds, so a hung nm fails the test instead of blocking it.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        std::set<QString> defined;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            // simplified collapses the runs of spaces nm uses for alignment, so splitting on one
            // space gives clean fields; a line with address, type and name has three or more, and
            // the name is the last.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 3) defined.insert(QString::fromLatin1(parts.last()));
        }
        const std::set<QString> expected = {
            QStringLiteral("DllCanUnloadNow"), QStringLiteral("DllGetClassObject"),
            QStringLiteral("DllRegisterServer"), QStringLiteral("DllUnregisterServer")};
        // Only for the failure message: the names actually found, in the set's sorted order.
        QStringList got;
        for (const QString& s : defined)
            got << s;
        QVERIFY2(defined == expected, qPrintable(got.join(QLatin1Char(' '))));
    }

    // RTLD_NOW makes dlopen fail at once if a symbol the library needs is missing, and RTLD_LOCAL
    // keeps its symbols out of the global namespace, so lookups go through this handle only.
    void entryPointsResolveAndInnerSymbolsDoNot() {
        void* lib = ::dlopen(libraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        // On failure, dlerror gives the loader's reason as the message.
        QVERIFY2(lib, ::dlerror());
        for (const char* name :
             {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
            QVERIFY2(::dlsym(lib, name), name);
        // Mangled names of the library's own functions stay hidden.
        for (const char* name : {"_ZN6vexdal8SplitterC1EP7QWidget", "_ZN6vexdal17liveObjectCreatedEv",
                                 "_ZN6vexdal21registerSplitterClassEv", "qt_plugin_instance"})
            QVERIFY2(!::dlsym(lib, name), name);
        ::dlclose(lib);
    }

    // Each row picks a class id and an interface id by index into the arrays of
    // getClassObjectAnswers. Only the splitter's class id asked for the factory or IUnknown
    // succeeds; the library's other ids used as a class give CLASS_E_CLASSNOTAVAILABLE.
    void getClassObjectAnswers_data() {
        QTest::addColumn<int>(
            "classChoice");                 // 0 the splitter, 1 its type library id, 2 the event interface id
        QTest::addColumn<int>("iidChoice"); // 0 class factory, 1 IUnknown, 2 dispatch interface
        // The expected result is stored as an int, a type QTest columns accept directly.
        QTest::addColumn<int>("expected");
        QTest::newRow("factory") << 0 << 0 << int(S_OK);
        QTest::newRow("unknown") << 0 << 1 << int(S_OK);
        QTest::newRow("not a factory interface") << 0 << 2 << int(E_NOINTERFACE);
        QTest::newRow("type library id") << 1 << 0 << int(CLASS_E_CLASSNOTAVAILABLE);
        QTest::newRow("interface id as class") << 2 << 0 << int(CLASS_E_CLASSNOTAVAILABLE);
    }
    void getClassObjectAnswers() {
        QFETCH(int, classChoice);
        QFETCH(int, iidChoice);
        QFETCH(int, expected);
        const Guid classes[] = {CLSID_Splitter, LIBID_Vexdal, IID_SplitterEvents};
        const Guid iids[] = {IID_IClassFactory, IID_IUnknown, IID_SplitterDispatch};
        // Preset to a non-null value so the check below proves that a failing call writes null
        // into out rather than leaving it alone.
        void* out = reinterpret_cast<void*>(1);
        const HResult r = DllGetClassObject(&classes[classChoice], &iids[iidChoice], &out);
        QCOMPARE(hr(r), hr(expected));
        if (failed(r))
            QVERIFY(out == nullptr);
        else
            static_cast<IUnknown*>(out)->release();
        // A null class id or a null out pointer gives E_POINTER; both cases run after the row's
        // own case.
        QCOMPARE(DllGetClassObject(nullptr, &IID_IClassFactory, &out), E_POINTER);
        QCOMPARE(DllGetClassObject(&CLSID_Splitter, &IID_IClassFactory, nullptr), E_POINTER);
    }

    // Passing an outer object (here the factory itself) asks for aggregation, which is refused
    // with the out pointer left empty. A call from another thread gets RPC_E_WRONG_THREAD while
    // the same call on the test thread succeeds, and asking createInstance for the factory
    // interface gives E_NOINTERFACE.
    void factoryRefusesAggregationAndOtherThreads() {
        ComPtr<IClassFactory> factory;
        QCOMPARE(DllGetClassObject(&CLSID_Splitter, &IID_IClassFactory, factory.putVoid()), S_OK);
        ComPtr<IDispatch> dispatch;
        QCOMPARE(factory->createInstance(factory.get(), IID_SplitterDispatch, dispatch.putVoid()),
                 CLASS_E_NOAGGREGATION);
        QVERIFY(!dispatch);
        HResult fromThread = S_OK;
        // The lambda writes fromThread by reference; join makes that write finish before the
        // comparison reads it.
        std::thread([&] {
            void* out = nullptr;
            fromThread = factory->createInstance(nullptr, IID_SplitterDispatch, &out);
        }).join();
        QCOMPARE(hr(fromThread), hr(RPC_E_WRONG_THREAD));
        QCOMPARE(factory->createInstance(nullptr, IID_SplitterDispatch, dispatch.putVoid()), S_OK);
        QCOMPARE(hr(factory->createInstance(nullptr, IID_IClassFactory, dispatch.putVoid())),
                 hr(E_NOINTERFACE));
        flushDeletes();
    }

    // DllCanUnloadNow answers S_FALSE while a factory or control lives or the lock count is above
    // zero, and S_OK otherwise. The first flush removes objects that earlier tests released but
    // whose deletion was still queued.
    void canUnloadNowFollowsObjectsAndLocks() {
        flushDeletes();
        QCOMPARE(DllCanUnloadNow(), S_OK);

        ComPtr<IClassFactory> factory;
        QCOMPARE(DllGetClassObject(&CLSID_Splitter, &IID_IClassFactory, factory.putVoid()), S_OK);
        QCOMPARE(DllCanUnloadNow(), S_FALSE); // the factory itself lives
        // Trace of the lock count: this lock makes it 1, which keeps S_FALSE after the factory is
        // gone; below, an unlock gives 0, the second unlock stays at 0, and lock then unlock
        // return to 0, so S_OK follows once the second factory is released.
        factory->lockServer(true);
        factory.reset();
        QCOMPARE(DllCanUnloadNow(), S_FALSE); // locked
        {
            ComPtr<IClassFactory> again;
            DllGetClassObject(&CLSID_Splitter, &IID_IClassFactory, again.putVoid());
            again->lockServer(false);
            again->lockServer(false); // an unbalanced unlock must not count below zero
            again->lockServer(true);
            again->lockServer(false);
        }
        QCOMPARE(DllCanUnloadNow(), S_OK);

        // A control without a window to live in goes with its last reference.
        {
            ComPtr<IClassFactory> f;
            DllGetClassObject(&CLSID_Splitter, &IID_IClassFactory, f.putVoid());
            ComPtr<IDispatch> control;
            QCOMPARE(f->createInstance(nullptr, IID_SplitterDispatch, control.putVoid()), S_OK);
            // Releasing the factory leaves only the control's reference, and that alone keeps
            // S_FALSE.
            f.reset();
            QCOMPARE(DllCanUnloadNow(), S_FALSE);
        }
        // The control's last reference went with the block; the flush completes any deletion still
        // queued before the count is read.
        flushDeletes();
        QCOMPARE(DllCanUnloadNow(), S_OK);

        // A control a window took over lives on after its last reference, until the window lets it go.
        {
            auto window = std::make_unique<QWidget>();
            // Created with the window as parent, so the window holds the control's widget:
            // dropping the handle and flushing still leaves S_FALSE, and only destroying the
            // window ends it.
            VexdalSplitter spl = VexdalSplitter::create(activation(), window.get(), nullptr);
            QVERIFY(spl);
            spl = VexdalSplitter();
            flushDeletes();
            QCOMPARE(DllCanUnloadNow(), S_FALSE);
            window.reset();
        }
        flushDeletes();
        QCOMPARE(DllCanUnloadNow(), S_OK);
    }

    // The window deletes the splitter's widget while the handle still holds the dispatch object,
    // and calls through it must report RPC_E_DISCONNECTED instead of reaching the destroyed
    // widget.
    void callsOnADestroyedControlReportDisconnection() {
        auto window = std::make_unique<QWidget>();
        VexdalSplitter spl = VexdalSplitter::create(activation(), window.get(), nullptr);
        QVERIFY(spl);
        window.reset(); // the window destroys its children, the splitter among them
        QVERIFY(!spl.widget());
        Variant v = std::int32_t(5);
        QCOMPARE(hr(spl.put(SplitterDispId::SplitterPosition, v)), hr(RPC_E_DISCONNECTED));
        QCOMPARE(hr(spl.initNew()), hr(RPC_E_DISCONNECTED));
    }

    // Hooks a throwing slot to AfterResize, which the layout pass emits, so the exception starts
    // inside the library's own call stack.
    void exceptionsStayInsideTheLibrary() {
        SplitterHost h;
        Thrower thrower;
        // String-based connect returns false when a signal or slot name does not match, so the
        // check catches a renamed signal.
        QVERIFY(QObject::connect(h.widget(), SIGNAL(AfterResize()), &thrower, SLOT(boom()),
                                 Qt::DirectConnection));
        // The host's exception is thrown inside the layout pass; the call fails instead of throwing.
        HResult r = S_OK;
        try {
            r = h.spl.layOut();
        } catch (...) {
            QFAIL("an exception left the library");
        }
        QCOMPARE(hr(r), hr(E_FAIL));
        // Mouse handlers swallow it too: a drag ending in the throwing layout pass leaves the control usable.
        try {
            // Presses on the bar and releases 10 pixels to the right, ending a drag whose layout
            // pass raises the throwing signal.
            QTest::mousePress(h.widget(), Qt::LeftButton, {}, h.onBar());
            QTest::mouseRelease(h.widget(), Qt::LeftButton, {}, h.onBar() + QPoint(10, 0));
        } catch (...) {
            QFAIL("an exception left a mouse handler");
        }
        // Once the throwing slot is gone the same call succeeds, so the earlier failure left the
        // control in a working state.
        QObject::disconnect(h.widget(), SIGNAL(AfterResize()), &thrower, SLOT(boom()));
        QCOMPARE(h.spl.layOut(), S_OK);
    }

    // Points XDG_DATA_HOME at a temporary tree, so registration writes <root>/vexdal/<class
    // id>.class there; the file must hold exactly the expected lines in this order, with Library
    // naming the canonical path of the library.
    void registrationFileIsWrittenAndRemoved() {
        TempTree dir;
        ScopedEnv xdg("XDG_DATA_HOME", QString::fromStdString(dir.root()).toLocal8Bit());
        const QString file = QString::fromStdString(dir.root()) + QStringLiteral("/vexdal/") +
                             QString::fromStdString(CLSID_Splitter.toString()) + QStringLiteral(".class");

        QCOMPARE(hr(DllRegisterServer()), hr(S_OK));
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        // SkipEmptyParts drops the empty piece after the final newline, so lines holds only the
        // written lines.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // canonicalFilePath resolves symbolic links and relative parts, so the comparison uses the
        // fully resolved path.
        const QString library = QFileInfo(libraryPath()).canonicalFilePath();
        const QStringList expected = {
            QStringLiteral("[Class]"),
            QStringLiteral("ClassId={0B6DCA47-C4E4-4114-A7A5-AFDCD5905475}"),
            QStringLiteral("ProgID=Vexdal.Splitter"),
            QStringLiteral("Library=") + library,
            QStringLiteral("ThreadingModel=Apartment"),
            QStringLiteral("TypeLib={134A1DDC-C1DF-4CCC-88D5-547C9FED2D40}"),
            QStringLiteral("Version=1.2"),
        };
        QCOMPARE(lines, expected);
        f.close();
        // A second registration must leave exactly one file in the folder: the file is replaced
        // and nothing is left beside it.
        QCOMPARE(hr(DllRegisterServer()), hr(S_OK)); // again: replaced, no stray temporary files
        QCOMPARE(QDir(QString::fromStdString(dir.root()) + QStringLiteral("/vexdal"))
                     .entryList(QDir::Files)
                     .size(),
                 1);

        QCOMPARE(hr(DllUnregisterServer()), hr(S_OK));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(hr(DllUnregisterServer()), hr(S_OK)); // nothing to remove is no failure
    }

    // The library replaces its file with the program's atomic writer: on a full disk the old file
    // stays whole and no temporary is left.
    void registrationOnAFullDiskKeepsTheOldFile() {
        // The test needs a small filesystem of its own to fill; when that cannot be mounted it is
        // skipped with the reason SmallTmpfs reports.
        SmallTmpfs disk;
        if (!disk.mounted()) QSKIP(disk.why().c_str());
        ScopedEnv xdg("XDG_DATA_HOME", QByteArray::fromStdString(disk.root()));
        QCOMPARE(hr(DllRegisterServer()), hr(S_OK)); // makes the folder
        const std::string name = "vexdal/" + CLSID_Splitter.toString() + ".class";
        // Overwrites the registered file with known content, so the check after the failed write
        // can tell old from new.
        QVERIFY(disk.writeText(name, "[Class]\nOld=1\n"));
        // Fills the filesystem so the next registration cannot write its replacement.
        disk.fill();
        QCOMPARE(hr(DllRegisterServer()), hr(SELFREG_E_CLASS));
        QCOMPARE(disk.read(name), std::string("[Class]\nOld=1\n"));
        // QDir::Hidden also counts dot-named files, so a leftover temporary with a leading dot
        // would raise the count above 1.
        QCOMPARE(
            QDir(QString::fromStdString(disk.path("vexdal"))).entryList(QDir::Files | QDir::Hidden).size(),
            1);
    }

    void registrationWithoutAHomeFails() {
        // The XDG base directory specification says a relative XDG_DATA_HOME is to be ignored, and
        // with HOME unset no fallback remains, so registration has no folder to write to and
        // returns SELFREG_E_CLASS.
        ScopedEnv xdg("XDG_DATA_HOME", QByteArray("relative/ignored"));
        ScopedEnv home("HOME", QByteArray());
        QCOMPARE(hr(DllRegisterServer()), hr(SELFREG_E_CLASS));
    }
};

// QTEST_MAIN creates the application object and runs every test slot of the class.
QTEST_MAIN(SplitterExportsTest)
#include "SplitterExportsTest.moc"
