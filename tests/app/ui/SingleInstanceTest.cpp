/*
 * Tests SingleInstance: the first start of "quolmar" owns its window and listens on a local
 * socket, and later starts hand their folders over to it, made absolute against their working
 * folder. A later start gets NoAnswer when the lock holder never acknowledges, and restart,
 * several-instance and export runs always get OwnWindow. init and cleanup give every test a fresh
 * TempTree, and the lock and socket paths are derived from that folder. Blocking second starts run
 * in Sender threads, so the first instance on the test thread can still serve them from its event
 * loop.
 */
#include "app/ui/SingleInstance.h"
#include "app/HandOverMessage.h"
#include "app/InstanceLock.h"
#include "support/TempTree.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Folders = std::vector<std::string>;

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_dir;

    std::string folder() const { return m_dir->root(); }
    // The instances are given the same folder and program name, so the lock and socket these
    // helpers name are the ones the instances under test use.
    std::string lockPath() const { return instanceLockPath(folder(), "quolmar"); }
    std::string socketPath() const { return instanceSocketPath(folder(), "quolmar"); }

    // The working folder "/home/u" never has to exist; it is only the base that relative arguments
    // are resolved against in the expected results.
    SingleInstance::Start startWith(Folders arguments) const {
        SingleInstance::Start s;
        s.arguments = std::move(arguments);
        s.workingFolder = "/home/u";
        s.folder = folder();
        s.programName = "quolmar";
        return s;
    }

    // A second start in a thread of its own, as the blocking sender would otherwise stall the
    // running instance's event loop in this one.
    struct Sender {
        // The value stays -1 until the thread stores its Outcome, which is why the tests poll for
        // outcome >= 0.
        std::atomic<int> outcome{-1};
        std::unique_ptr<QThread> thread;
        explicit Sender(SingleInstance::Start start) {
            // start is captured by value, so the thread keeps its own copy after the constructor
            // returns.
            thread.reset(QThread::create([this, start] {
                SingleInstance second;
                outcome = static_cast<int>(second.start(start));
            }));
            thread->start();
        }
        // Joins the thread; the scoped blocks in the tests rely on this, so each second start has
        // fully finished before the next check.
        ~Sender() { thread->wait(); }
    };

    // received is captured by reference, so every folder list that is handed over is appended in
    // order of arrival.
    static void collect(SingleInstance& instance, std::vector<Folders>& received) {
        QObject::connect(&instance, &SingleInstance::foldersHandedOver,
                         [&received](const Folders& folders) { received.push_back(folders); });
    }

    // A socket file with nobody behind it, as a crashed instance leaves it.
    static void makeStaleSocket(const std::string& path) {
        // The socket is bound and listening, then closed, so its file stays on disk while a
        // connection to it is refused.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        QCOMPARE(::listen(fd, 1), 0);
        ::close(fd);
    }

    // A failed stat yields 07777, and 07777 & 077 = 077, so a missing socket fails the permission
    // check instead of passing it.
    static mode_t modeOf(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
    }

private slots:
    void init() { m_dir = std::make_unique<TempTree>(); }
    void cleanup() { m_dir.reset(); }

    void secondStartHandsItsFoldersToTheFirst() {
        SingleInstance first;
        QCOMPARE(first.start(startWith({})), SingleInstance::Outcome::OwnWindow);
        QVERIFY(first.listening());
        // Neither group nor others may have any access to the socket file.
        QCOMPARE(modeOf(socketPath()) & 077, 0u);
        std::vector<Folders> received;
        collect(first, received);

        {
            Sender second(startWith({"rel/dir", "/abs/with blank ", "raw\xff", "."}));
            QTRY_VERIFY_WITH_TIMEOUT(second.outcome >= 0, 15000);
            QCOMPARE(second.outcome.load(), static_cast<int>(SingleInstance::Outcome::HandedOver));
        }
        // Delivery goes through the first instance's event loop, so it is polled for even though
        // the sender has already been joined.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(1), 5000);
        QCOMPARE(received[0], (Folders{"/home/u/rel/dir", "/abs/with blank ", "/home/u/raw\xff", "/home/u"}));

        // Without arguments the message is empty: the first window only comes to the front.
        {
            Sender third(startWith({}));
            QTRY_VERIFY_WITH_TIMEOUT(third.outcome >= 0, 15000);
            QCOMPARE(third.outcome.load(), static_cast<int>(SingleInstance::Outcome::HandedOver));
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(2), 5000);
        QVERIFY(received[1].empty());
    }

    void staleSocketOfACrashedInstanceIsReplaced() {
        // The socket is created before the first start, so that start must replace the leftover
        // file in order to listen.
        makeStaleSocket(socketPath());
        SingleInstance first;
        QCOMPARE(first.start(startWith({"/a"})), SingleInstance::Outcome::OwnWindow);
        QVERIFY(first.listening());
        std::vector<Folders> received;
        collect(first, received);

        Sender second(startWith({"/b"}));
        QTRY_VERIFY_WITH_TIMEOUT(second.outcome >= 0, 15000);
        QCOMPARE(second.outcome.load(), static_cast<int>(SingleInstance::Outcome::HandedOver));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(1), 5000);
        QCOMPARE(received[0], Folders{"/b"});
    }

    void runningInstanceThatDoesNotAnswerEndsTheWait() {
        InstanceLock held;
        QVERIFY(held.tryAcquire(lockPath()));

        // Nobody listens at all (the holder is still starting up) ...
        SingleInstance::Start s = startWith({"/a"});
        // Bounds the wait, so both NoAnswer cases below end after about 300 ms.
        s.timeoutMs = 300;
        SingleInstance early;
        QCOMPARE(early.start(s), SingleInstance::Outcome::NoAnswer);

        // ... or it accepts and never acknowledges: this thread does not serve the connection.
        QLocalServer mute;
        // mute lives on this thread, and this thread is blocked inside late.start, so the
        // connection can be made but is never served or acknowledged.
        QVERIFY(mute.listen(QString::fromStdString(socketPath())));
        SingleInstance late;
        QCOMPARE(late.start(s), SingleInstance::Outcome::NoAnswer);
        QVERIFY(!late.listening());
    }

    void waitingStartTakesOverWhenTheHolderEnds() {
        // The holder ends while the second start waits for it: that start becomes the first.
        auto held = std::make_unique<InstanceLock>();
        QVERIFY(held->tryAcquire(lockPath()));
        std::atomic<int> outcome{-1};
        std::atomic<bool> listened{false};
        // Captures by reference; the locals outlive the thread only as long as the wait below
        // returns in time.
        std::unique_ptr<QThread> second(QThread::create([&] {
            SingleInstance s;
            outcome = static_cast<int>(s.start(startWith({"/a"})));
            listened = s.listening();
        }));
        second->start();
        QTest::qWait(100);
        // After about 100 ms the holder is destroyed while the thread is still waiting, and the
        // thread is then expected to take over as the first instance.
        held.reset();
        QVERIFY(second->wait(15000));
        QCOMPARE(outcome.load(), static_cast<int>(SingleInstance::Outcome::OwnWindow));
        QVERIFY(listened.load());
    }

    void startsThatAlwaysShowTheirOwnWindow() {
        InstanceLock held;
        QVERIFY(held.tryAcquire(lockPath()));

        SingleInstance::Start restart = startWith({"-RESTART", "4711"});
        restart.restart = true;
        SingleInstance restarted;
        // The test itself holds the lock, yet a restart gets its own window without listening.
        QCOMPARE(restarted.start(restart), SingleInstance::Outcome::OwnWindow);
        QVERIFY(!restarted.listening());

        SingleInstance::Start several = startWith({"/a"});
        several.singleInstance = false;
        SingleInstance another;
        QCOMPARE(another.start(several), SingleInstance::Outcome::OwnWindow);
        QVERIFY(!another.listening());
        held.release();

        // Neither "Instanz" 0 nor the export take the lock or leave a socket.
        SingleInstance::Start exportRun = startWith({"-s2", "/out.csv", "/a"});
        exportRun.exportMode = true;
        SingleInstance exporter;
        QCOMPARE(exporter.start(exportRun), SingleInstance::Outcome::OwnWindow);
        QVERIFY(!exporter.listening());
        // The lock can be taken here only because the export run left it free.
        QVERIFY(held.tryAcquire(lockPath()));
        QVERIFY(!QFile::exists(QString::fromStdString(socketPath())));
    }

    void serverTakesMessagesInPiecesAndRefusesStrangers() {
        SingleInstance first;
        QCOMPARE(first.start(startWith({})), SingleInstance::Outcome::OwnWindow);
        std::vector<Folders> received;
        collect(first, received);

        const std::string message = encodeHandOver({"/x/one", "/x/two"});
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(socketPath()));
        QVERIFY(client.waitForConnected(5000));
        // The message is sent in 5-byte pieces with 5 ms pauses, so the server has to gather
        // partial reads until the whole message has arrived.
        for (size_t at = 0; at < message.size(); at += 5) {
            client.write(message.data() + at, static_cast<qint64>(std::min<size_t>(5, message.size() - at)));
            client.flush();
            QTest::qWait(5);
        }
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(1), 5000);
        QCOMPARE(received[0], (Folders{"/x/one", "/x/two"}));
        QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() >= 1, 5000);
        // Once the whole message has arrived, the server answers with exactly one acknowledgement
        // byte.
        QCOMPARE(client.read(1), QByteArray(1, kHandOverAck));

        QLocalSocket stranger;
        stranger.connectToServer(QString::fromStdString(socketPath()));
        QVERIFY(stranger.waitForConnected(5000));
        // Bytes that are not a hand-over message must close the connection with no reply and no
        // signal.
        stranger.write("GET / HTTP/1.0\r\n\r\n");
        stranger.flush();
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(stranger.readAll(), QByteArray());
        // Gives a late signal a moment to arrive before checking that the count is still 1.
        QTest::qWait(20);
        QCOMPARE(received.size(), size_t(1));
    }

    void startOfProcessReadsTheCommandLine() {
        // folder is compared with the test root only when singleInstance is set.
        qputenv("XDG_RUNTIME_DIR",
                QByteArray::fromStdString(m_dir->root())); // nothing is made outside the test folder
        const char* restartArgs[] = {"quolmar", "-RESTART", "4711"};
        SingleInstance::Start r =
            SingleInstance::startOfProcess(3, const_cast<char**>(restartArgs), Options{});
        QVERIFY(r.restart);
        QVERIFY(!r.exportMode);
        // argv[0] is left out of arguments.
        QCOMPARE(r.arguments, (Folders{"-RESTART", "4711"}));
        QVERIFY(!r.workingFolder.empty() && r.workingFolder[0] == '/');
        if (r.singleInstance) QCOMPARE(r.folder, folder());

        const char* exportArgs[] = {"quolmar", "-s2", "/out.csv", "/a"};
        SingleInstance::Start e =
            SingleInstance::startOfProcess(4, const_cast<char**>(exportArgs), Options{});
        QVERIFY(e.exportMode);
        QVERIFY(!e.restart);

        // "Instanz" comes from the options record the window shares, read by its one rule.
        Options several;
        several.OneInstance = 0;
        const char* plainArgs[] = {"quolmar"};
        // With OneInstance 0 the start does not run as a single instance and gets no folder.
        SingleInstance::Start p = SingleInstance::startOfProcess(1, const_cast<char**>(plainArgs), several);
        QVERIFY(!p.singleInstance);
        QVERIFY(p.folder.empty());
    }
};

// Generates main, which runs every private slot in turn, with init before each and cleanup after
// it.
QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
