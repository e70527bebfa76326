#pragma once
// One window per user and program file name. The first start holds the instance lock and
// listens on a local socket beside it (owner-only); a later start sends its arguments there as
// absolute paths, waits for the acknowledgement and ends. The running window then queues the
// folders, comes to the front and scans them unless busy.
#include "app/InstanceLock.h"
#include "options/Options.h"

#include <QObject>

#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        OwnWindow,  // show this process's window; listening() tells whether it takes hand-overs
        HandedOver, // the running instance took the arguments: end this process
        NoAnswer,   // an instance holds the lock but did not acknowledge in time: end this process
    };

    struct Start {
        std::vector<std::string> arguments; // the command line without the program, bytes as given
        std::string workingFolder;          // relative arguments are taken against it
        bool exportMode = false;            // command-line export: never listens, never hands over
        bool restart = false;               // "-RESTART": always shows its own window
        bool singleInstance = true;         // "Instanz" is not 0
        std::string folder;                 // of the lock and the socket; "" when none is usable
        std::string programName;            // program file name: names the lock and the socket
        int timeoutMs = 5000;               // longest wait for the running instance's answer
    };

    // The start of this process: its arguments and working folder, the export switch ("-s" at
    // the start of the first argument), "-RESTART", "Instanz" from the options record, the
    // runtime folder and the program file name.
    static Start startOfProcess(int argc, char** argv, const Options& options);

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides, and hands over when another instance runs. Call once, before the window is built;
    // for OwnWindow keep this object alive as long as the window.
    Outcome start(const Start& start);

    bool listening() const;
    const std::string& socketPath() const { return m_socketPath; }

    // Restores a minimised window (keeping a maximised state) and brings it to the front. A
    // desktop may refuse to raise it; it then asks for attention.
    static void bringToFront(QWidget* window);

signals:
    // A later start handed over its folders (absolute paths, possibly none: then only come to
    // the front). Emitted from the event loop, after the sender has its acknowledgement.
    void foldersHandedOver(const std::vector<std::string>& folders);

private:
    bool listen();
    Outcome handOver(const Start& start, const std::string& lockPath);
    void acceptConnections();
    void serve(QLocalSocket* socket);

    InstanceLock m_lock;
    QLocalServer* m_server = nullptr;
    std::string m_socketPath;
};
