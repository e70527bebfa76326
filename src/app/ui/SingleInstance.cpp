/*
 * Decides at start whether this process shows its own window or hands its arguments to an instance
 * already running for the same user. start tries the instance lock, and the holder listens on a
 * local socket. A later process connects, writes the encoded arguments and waits for a one-byte
 * acknowledgement, all within one deadline. On the listening side, each connection's peer user is
 * checked, its bytes are fed to a HandOverReader until the message is complete or invalid, the
 * sender is acknowledged, and the folders are emitted through the event loop. listen needs the
 * lock held, because it first removes any socket file at the path.
 */
#include "app/ui/SingleInstance.h"

#include "app/HandOverMessage.h"
#include "foundation/errors/Logs.h"
#include "foundation/settings/ProgramGlobals.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a connection may take to deliver its message before it is dropped.
constexpr int kReceiveTimeoutMs = 10000;
// Pause between connection attempts while the running instance is still starting up.
constexpr int kConnectRetryMs = 50;

// The buffer starts at 4096 bytes and doubles each time getcwd reports ERANGE. Once a buffer above
// 1 MiB still fails (the last one tried is 2 MiB), or on any other error, the result is empty.
// Copying through c_str cuts the string at getcwd's terminating zero.
std::string currentFolder() {
    std::string buf(4096, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.c_str());
}

// True when the peer of a connected local socket runs as this user.
bool peerIsThisUser(QLocalSocket* socket) {
    // SO_PEERCRED gives the connecting process's credentials. A socket without a descriptor, or a
    // failing getsockopt, counts as another user.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

} // namespace

SingleInstance::Start SingleInstance::startOfProcess(int argc, char** argv, const Options& options) {
    Start s;
    for (int i = 1; i < argc; ++i)
        s.arguments.emplace_back(argv[i]);
    s.workingFolder = currentFolder();
    // An export start leaves singleInstance at its default and folder empty, but start returns
    // OwnWindow for it before looking at either.
    s.exportMode = !s.arguments.empty() && s.arguments.front().starts_with("-s");
    s.restart = hasRestartSwitch(s.arguments);
    if (!s.exportMode) {
        // Any nonzero option value turns the single instance on. The folder is looked up only
        // then, so it stays empty otherwise.
        s.singleInstance = options.OneInstance != 0;
        if (s.singleInstance) s.folder = instanceFolder();
    }
    s.programName = programFileName();
    return s;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::listening() const {
    return m_server && m_server->isListening();
}

SingleInstance::Outcome SingleInstance::start(const Start& start) {
    if (start.exportMode || !start.singleInstance) return Outcome::OwnWindow;
    // Each early return gives an own window that does not listen, so the program still runs when
    // no lock or socket is usable.
    if (start.folder.empty()) {
        logDebugEntry("SingleInstance: no folder for the instance lock, running alone");
        return Outcome::OwnWindow;
    }
    const std::string lockPath = instanceLockPath(start.folder, start.programName);
    m_socketPath = instanceSocketPath(start.folder, start.programName);
    if (!socketPathFits(m_socketPath)) {
        logDebugEntry("SingleInstance: socket path too long, running alone", {m_socketPath});
        return Outcome::OwnWindow;
    }
    // Holding the lock makes this the first instance. It shows its window even when listen fails,
    // and listening() is then false.
    if (m_lock.tryAcquire(lockPath)) {
        listen();
        return Outcome::OwnWindow;
    }
    // A restart while another process holds the lock shows its own window, neither listening nor
    // handing over.
    if (start.restart) return Outcome::OwnWindow;
    return handOver(start, lockPath);
}

bool SingleInstance::listen() {
    // The lock is ours, so a socket file left here belongs to an instance that crashed.
    QLocalServer::removeServer(QFile::decodeName(QByteArray::fromStdString(m_socketPath)));
    m_server = new QLocalServer(this);
    // Only the owning user may connect to the socket file; peerIsThisUser checks each connection
    // again.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(QFile::decodeName(QByteArray::fromStdString(m_socketPath)))) {
        logDebugEntry("SingleInstance: cannot listen", {m_socketPath, m_server->errorString().toStdString()});
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

SingleInstance::Outcome SingleInstance::handOver(const Start& start, const std::string& lockPath) {
    // The message is built once, before connecting. Relative arguments are made absolute against
    // this process's working folder, since the receiver's working folder may differ.
    const std::string message = encodeHandOver(absoluteArguments(start.arguments, start.workingFolder));
    const QString name = QFile::decodeName(QByteArray::fromStdString(m_socketPath));
    QDeadlineTimer deadline(start.timeoutMs);
    QLocalSocket socket;
    // One deadline of start.timeoutMs covers connecting, writing and the answer. After each failed
    // connection the lock is tried again, then the loop sleeps 50 ms or whatever time is left, if
    // less.
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
        socket.abort();
        // The holder may have ended meanwhile: then this start is the first after all.
        if (m_lock.tryAcquire(lockPath)) {
            listen();
            return Outcome::OwnWindow;
        }
        if (deadline.hasExpired()) return Outcome::NoAnswer;
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(kConnectRetryMs, deadline.remainingTime())));
        if (deadline.hasExpired()) return Outcome::NoAnswer;
    }

    socket.write(message.data(), static_cast<qint64>(message.size()));
    // Waits until the whole message has left the buffer; a failed wait or an expired deadline
    // gives NoAnswer.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return Outcome::NoAnswer;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return Outcome::NoAnswer;
    }
    char answer = 0;
    // Exactly one byte equal to kHandOverAck counts as handed over; any other byte is NoAnswer
    // even though the message went out.
    const bool acknowledged = socket.read(&answer, 1) == 1 && answer == kHandOverAck;
    socket.disconnectFromServer();
    return acknowledged ? Outcome::HandedOver : Outcome::NoAnswer;
}

void SingleInstance::acceptConnections() {
    // One newConnection signal may stand for several waiting connections, so all of them are taken
    // here.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Connected before the user check, so every accepted socket is deleted once it
        // disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            logDebugEntry("SingleInstance: connection of another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    // A sender that never finishes its message must not hold the connection for ever.
    QTimer::singleShot(kReceiveTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    // Shared between the readyRead connection and the direct call below, so the partly read
    // message survives from one burst of bytes to the next.
    auto reader = std::make_shared<HandOverReader>();
    auto take = [this, socket, reader] {
        if (reader->state() != HandOverReader::State::NeedMore) {
            // Bytes after a complete message are read and thrown away.
            socket->readAll(); // past the message: nothing more is taken from this sender
            return;
        }
        const QByteArray bytes = socket->readAll();
        switch (reader->feed(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
        case HandOverReader::State::NeedMore:
            return;
        case HandOverReader::State::Invalid:
            logDebugEntry("SingleInstance: malformed hand-over refused");
            socket->abort();
            socket->deleteLater();
            return;
        case HandOverReader::State::Complete: {
            const char ack = kHandOverAck;
            socket->write(&ack, 1);
            socket->disconnectFromServer(); // after the answer is written
            // The window's slot may run a whole scan: let it start from the event loop, not
            // from inside this socket's handler.
            QMetaObject::invokeMethod(
                this, [this, folders = reader->paths()] { emit foldersHandedOver(folders); },
                Qt::QueuedConnection);
            return;
        }
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, take);
    // Bytes that arrived before readyRead was connected would raise no signal, so they are taken
    // now.
    if (socket->bytesAvailable() > 0) take();
}

void SingleInstance::bringToFront(QWidget* window) {
    if (!window) return;
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    // Asks for attention in case the desktop refused to raise or activate the window.
    QApplication::alert(window);
}
