// Opening items, choosing an application, showing items in the file manager and opening web
// addresses, with a backend that records what would have gone out (nothing is started), and the
// D-Bus calls against services of our own on a private bus.
#include "foundation/ui/DesktopServices.h"
#include "foundation/desktop/Trash.h"
#include "support/RecordingDesktopBackend.h"
#include "support/TempTree.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <sys/stat.h>

namespace {

// Missing parent folders are created first. A failing QVERIFY here returns only from this helper,
// not from the calling test.
void writeFile(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The fake services of the private bus. They live on a thread of their own, because the calls
// under test block the test's thread until the answer comes.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // The lock guards the recorded fields, because ShowItems runs on the service thread while the
    // test reads them.
    QMutex lock;
    QStringList uris;
    QString startupId;
public slots:
    // Slot names and arguments match the D-Bus method of the interface named in Q_CLASSINFO.
    // Exporting all slots makes the slot callable over the bus.
    void ShowItems(const QStringList& items, const QString& startup) {
        QMutexLocker l(&lock);
        uris = items;
        startupId = startup;
    }
};

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
public:
    QMutex lock;
    ino_t inode = 0;
    QVariantMap options;
    QString parentWindow;
public slots:
    // The inode of the received descriptor is recorded, but fstat runs only on a valid descriptor,
    // so the test can match it against the file on disk. A fixed request object path is returned
    // as the reply.
    QDBusObjectPath OpenFile(const QString& parent, const QDBusUnixFileDescriptor& fd,
                             const QVariantMap& opts) {
        QMutexLocker l(&lock);
        struct stat st {};
        if (fd.isValid() && ::fstat(fd.fileDescriptor(), &st) == 0) inode = st.st_ino;
        options = opts;
        parentWindow = parent;
        return QDBusObjectPath("/org/freedesktop/portal/desktop/request/1_1/t");
    }
};

} // namespace

// Every test runs against a RecordingDesktopBackend and a temporary tree that serves as home, PATH
// and all the XDG folders, so the user's real applications and settings never take part.
class DesktopServicesTest : public QObject {
    Q_OBJECT

    TempTree m_dir;
    RecordingDesktopBackend m_backend;

    // Maps a name relative to the temporary tree onto its full path there.
    QString path(const QString& relative) const {
        return QString::fromStdString(m_dir.path(relative.toStdString()));
    }
    std::string stdPath(const QString& relative) const { return path(relative).toStdString(); }
    // Writes a desktop entry under the tree's data/applications, the applications folder of
    // XDG_DATA_HOME. Every entry gets the header and an Application type.
    void app(const QString& file, const QByteArray& body) {
        writeFile(path("data/applications/" + file), "[Desktop Entry]\nType=Application\n" + body);
    }

private slots:
    void init() {
        // The backend is reset so that records and results set by an earlier test do not carry
        // over; Qt runs init before each test function.
        m_backend = RecordingDesktopBackend();
        // These variables are the environment the backend hands to the code under test. They point
        // every XDG folder, HOME and PATH into the tree.
        m_backend.vars = {{"XDG_DATA_HOME", stdPath("data")},
                          {"XDG_DATA_DIRS", stdPath("sys")},
                          {"XDG_CONFIG_HOME", stdPath("config")},
                          {"XDG_CONFIG_DIRS", stdPath("etc")},
                          {"HOME", stdPath("home")},
                          {"PATH", stdPath("bin")}};
        // Two programs are placed on the fake PATH, one with a space in its name. Each is given
        // owner execute permission so a PATH search can find it.
        for (const QString& program : {QStringLiteral("editor"), QStringLiteral("my viewer")}) {
            writeFile(path("bin/" + program));
            QVERIFY(QFile::setPermissions(path("bin/" + program), QFile::ReadOwner | QFile::ExeOwner));
        }
        // This subclasses entry makes text/x-csrc a kind of text/plain, so a C source is offered
        // the text/plain applications.
        writeFile(path("sys/mime/subclasses"), "text/x-csrc text/plain\n");
        // The editor passes fixed arguments before %f. The viewer's program name is quoted because
        // of its space; it takes %U and sets /srv as its working folder.
        app("editor.desktop", "Name=Editor\nExec=editor --line 1 %f\nMimeType=text/plain;\n");
        app("viewer.desktop", "Name=Viewer\nExec=\"my viewer\" %U\nMimeType=text/plain;\nPath=/srv\n");
        // The editor is made the default for text/plain, so it is offered first.
        writeFile(path("config/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop;\n");
        setDesktopBackend(&m_backend);
    }
    // The backend is unhooked, and the tree is emptied and its root recreated for the next test.
    void cleanup() {
        setDesktopBackend(nullptr);
        QDir(QString::fromStdString(m_dir.root())).removeRecursively();
        QDir().mkpath(QString::fromStdString(m_dir.root()));
    }

    void aTypeWithAnApplicationOpensThroughTheDesktop() {
        // The name holds a space, a percent sign and a non-ASCII letter. The URL must carry the
        // percent-encoded path, and toLocalFile must lead back to the same file.
        const QString file = path("in/a b 100% ü.txt");
        writeFile(file);
        QVERIFY(openWithApplication(file.toStdString()));
        QCOMPARE(m_backend.opened.size(), 1);
        const QUrl url = m_backend.opened.front();
        QCOMPARE(url.toEncoded(), QByteArray("file://") + QByteArray::fromStdString(percentEncodePath(
                                                              stdPath("in/a b 100% ü.txt"))));
        QCOMPARE(url.toLocalFile(), file);
        QVERIFY(m_backend.portalFiles.isEmpty());
        QVERIFY(m_backend.started.isEmpty());
        QVERIFY(!openWithApplication(stdPath("in/missing.txt"))); // nothing to open, nothing asked
        QCOMPARE(m_backend.opened.size(), 1);
    }

    void openWithAsksThePortalFirst() {
        const QString file = path("in/notes.txt");
        writeFile(file);
        // When the portal succeeds the call ends there: nothing is opened directly and no chooser
        // is offered.
        m_backend.portalResult = true;
        QVERIFY(openWithApplication(file.toStdString(), "", true));
        QCOMPARE(m_backend.portalFiles, QStringList{file});
        QVERIFY(m_backend.opened.isEmpty());
        QVERIFY(m_backend.offered.isEmpty());
    }

    void withoutPortalOurChooserStartsTheChosenEntryWithArguments() {
        // A C source is text: the applications of text/plain are offered, default first.
        const QString file = path("in/$(touch x) 'q' \"r\" %f.c");
        writeFile(file);
        // choice indexes the offered list, so 1 picks viewer.desktop, the second one.
        m_backend.choice = 1;
        QVERIFY(openWithVerb("Open", file.toStdString(), "", "", 1, true));
        QCOMPARE(m_backend.portalFiles, QStringList{file});
        QCOMPARE(m_backend.offered, (QStringList{"editor.desktop", "viewer.desktop"}));
        QCOMPARE(m_backend.started.size(), 1);
        QCOMPARE(m_backend.started[0].program, QStringLiteral("my viewer"));
        QCOMPARE(m_backend.started[0].arguments, QStringList{file}); // one argument, taken as it is
        QCOMPARE(m_backend.started[0].folder, QStringLiteral("/srv"));

        m_backend.started.clear();
        m_backend.choice = 0;
        // The editor has no Path of its own, so it starts in the folder passed here.
        QVERIFY(openWithVerb("Open", file.toStdString(), "", "/work folder", 1, true));
        QCOMPARE(m_backend.started[0].program, QStringLiteral("editor"));
        QCOMPARE(m_backend.started[0].arguments, (QStringList{"--line", "1", file}));
        QCOMPARE(m_backend.started[0].folder, QStringLiteral("/work folder"));

        m_backend.started.clear();
        m_backend.choice = -1; // cancelled
        QVERIFY(!openWithApplication(file.toStdString(), "", true));
        QVERIFY(m_backend.started.isEmpty());
    }

    void aTypeWithoutApplicationGoesToChoosingAndSaysWhenNothingCan() {
        const QString file = path("in/picture.png");
        writeFile(file);
        // PNG has no application, so the portal is tried and fails by default. The chooser then
        // has nothing to offer, and the user is told, with the file name in quotes.
        QVERIFY(!openWithApplication(file.toStdString()));
        QVERIFY(m_backend.opened.isEmpty());
        QCOMPARE(m_backend.portalFiles, QStringList{file});
        QVERIFY(m_backend.offered.isEmpty());
        QCOMPARE(m_backend.informed.size(), 1);
        QVERIFY(m_backend.informed[0].contains("'picture.png'"));
    }

    void whenTheDesktopCannotOpenTheUserChooses() {
        const QString file = path("in/readme.txt");
        writeFile(file);
        m_backend.openResult = false; // e.g. no launcher installed
        QVERIFY(openWithApplication(file.toStdString()));
        QCOMPARE(m_backend.opened.size(), 1);
        // After the failed open both text/plain applications are offered and one of them is
        // started.
        QCOMPARE(m_backend.offered.size(), 2);
        QCOMPARE(m_backend.started.size(), 1);
    }

    void showInFileManagerElseTheFolderOpens() {
        // The second name's "%" must appear as "%25" in the URL sent to the file manager.
        const std::vector<std::string> items = {stdPath("in/a b.txt"), stdPath("in/c%.txt")};
        QVERIFY(showInFileManager(items));
        QCOMPARE(m_backend.shown.size(), 1);
        QCOMPARE(m_backend.shown[0], (QStringList{QString::fromLatin1(fileUrlOfPath(items[0]).toEncoded()),
                                                  QString::fromLatin1(fileUrlOfPath(items[1]).toEncoded())}));
        QVERIFY(m_backend.shown[0][1].endsWith("/in/c%25.txt"));
        QVERIFY(m_backend.opened.isEmpty());

        // When the file manager cannot be reached, the item's containing folder is opened instead.
        // "/" has no parent, so the root itself is opened.
        m_backend.showResult = false;
        QVERIFY(showInFileManager(items[0]));
        QCOMPARE(m_backend.opened, QList<QUrl>{QUrl::fromLocalFile(path("in"))});
        m_backend.opened.clear();
        QVERIFY(showInFileManager("/"));
        QCOMPARE(m_backend.opened, QList<QUrl>{QUrl::fromLocalFile("/")});
    }

    void webAddressesOnlyGoOutAsHttp() {
        struct Case {
            const char* given;
            const char* opened; // nullptr: refused
        };
        const Case cases[] = {
            {"www.example.org/page?x=1", "http://www.example.org/page?x=1"},
            {"HTTPS://Example.org/x", "https://example.org/x"},
            {"javascript:alert(1)", nullptr},
            {"http://", nullptr},
            {"", nullptr},
        };
        for (const Case& c : cases) {
            m_backend.opened.clear();
            std::string address = c.given;
            QCOMPARE(openWebAddress(address), c.opened != nullptr);
            if (c.opened) {
                QCOMPARE(m_backend.opened.size(), 1);
                QCOMPARE(m_backend.opened[0].toString(), QString::fromLatin1(c.opened));
            } else {
                QVERIFY(m_backend.opened.isEmpty());
            }
        }
        std::string address = "www.example.org";
        openWebAddress(address);
        QCOMPARE(address, std::string("http://www.example.org")); // the caller's text changes too
    }

    void theDBusCallsReachTheServices() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) QSKIP("dbus-daemon is not installed: the D-Bus calls are not tried");
        // A bus of our own that can start no service, on an abstract socket (no file left anywhere).
        const QString config = path("bus.conf");
        // The bus is a session bus listening on an abstract socket named after the process id, so
        // parallel runs stay apart. It has no service folder, so it can start nothing, and its
        // policy allows every call.
        writeFile(config,
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:abstract=quolmar-test-" +
                      QByteArray::number(QCoreApplication::applicationPid()) +
                      "</listen>"
                      "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/><allow "
                      "send_destination=\"*\"/>"
                      "<allow receive_sender=\"*\"/>"
                      "</policy></busconfig>\n");
        QProcess bus;
        // "--print-address=1" writes the bus address to standard output, and its first line is
        // read as the address.
        bus.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
        QVERIFY(bus.waitForStarted());
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());
        {
            // The two named connections let the client's calls travel through the bus to the
            // service, as they would to another process.
            QDBusConnection client = QDBusConnection::connectToBus(address, "quolmar-client");
            QDBusConnection service = QDBusConnection::connectToBus(address, "quolmar-service");
            QVERIFY(client.isConnected() && service.isConnected());

            QThread thread;
            FakeFileManager fileManager;
            FakePortal portal;
            fileManager.moveToThread(&thread);
            portal.moveToThread(&thread);
            thread.start();

            // This is the real backend, working on the client connection rather than recording.
            DesktopBackend real(client);
            QVERIFY(!real.showItems({"file:///x"})); // nobody offers it yet
            QVERIFY(!real.portalOpenFile(stdPath("in/x")));

            // The object is registered before the well-known name is claimed, so a call arriving
            // after the claim finds it.
            QVERIFY(service.registerObject("/org/freedesktop/FileManager1", &fileManager,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService("org.freedesktop.FileManager1"));
            QVERIFY(service.registerObject("/org/freedesktop/portal/desktop", &portal,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(service.registerService("org.freedesktop.portal.Desktop"));

            const QStringList uris = {"file:///data/a%20b.txt", "file:///data/c.txt"};
            QVERIFY(real.showItems(uris));
            {
                QMutexLocker l(&fileManager.lock);
                QCOMPARE(fileManager.uris, uris);
                // No startup id is expected to be sent, so the empty string arrives.
                QCOMPARE(fileManager.startupId, QString());
            }

            const QString file = path("in/for the portal.txt");
            writeFile(file);
            QVERIFY(real.portalOpenFile(file.toStdString()));
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
            {
                QMutexLocker l(&portal.lock);
                QCOMPARE(portal.inode, st.st_ino); // the descriptor is the file itself
                // The portal must receive "ask" as true.
                QCOMPARE(portal.options.value("ask").toBool(), true);
            }

            service.unregisterService("org.freedesktop.FileManager1");
            service.unregisterService("org.freedesktop.portal.Desktop");
            // The thread is stopped and awaited before the scope ends, because the service objects
            // living on it are destroyed there.
            thread.quit();
            thread.wait();
        }
        // The connections are dropped by name only after the scope has destroyed the
        // QDBusConnection objects; the bus process is killed last.
        QDBusConnection::disconnectFromBus("quolmar-client");
        QDBusConnection::disconnectFromBus("quolmar-service");
        bus.kill();
        bus.waitForFinished();
    }
};

QTEST_MAIN(DesktopServicesTest)
#include "DesktopServicesTest.moc"
