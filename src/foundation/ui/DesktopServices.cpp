/*
 * Hands files, folders and web addresses to the desktop, sending every outside action through
 * desktopBackend(). openItem uses the desktop's default opener unless openWith is asked for.
 * Otherwise, or when that fails, chooseAndOpen tries the portal's chooser and then this program's
 * own list of catalog applications. launch expands the chosen Exec line and starts each command
 * line detached. The public entry points run their work through trap, with false passed alongside
 * it.
 */
#include "foundation/ui/DesktopServices.h"

#include "foundation/desktop/ApplicationCatalog.h"
#include "foundation/desktop/ExecFieldCodes.h"
#include "foundation/desktop/ShellExecute.h"
#include "foundation/desktop/Trash.h"
#include "foundation/errors/Trap.h"
#include "foundation/files/FileOperations.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ApplicationChooser.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kModule = "z_Filesystem";
// How long a D-Bus call may take; the first call may have to start the service.
constexpr int kBusTimeoutMs = 10000;

// The backend put in place of the real one (a test's, not owned), null for the real one. Set and
// read on the GUI thread, the only one that asks the desktop.
DesktopBackend* g_backend = nullptr;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
// A path as an argument or text: the bytes as the local 8-bit encoding reads them.
QString pathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The MIME type of an item by its name only (a file is never read), a folder as inode/directory.
std::string typeOf(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder is typed as a folder. A path stat cannot
    // read falls through to the lookup by name.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "inode/directory";
    return QMimeDatabase()
        .mimeTypeForFile(pathText(path), QMimeDatabase::MatchExtension)
        .name()
        .toStdString();
}

// Starts the application for the files; true when every command line started.
bool launch(const Application& app, const std::vector<std::string>& files, const std::string& folder) {
    ExecContext context{.icon = app.icon, .name = app.name, .entryPath = app.path};
    // An explicit folder wins over the entry's Path key; an empty result is passed on empty, and
    // QProcess decides what that means.
    std::string workingFolder = folder.empty() ? app.entry.string("Path") : folder;
    bool all = true;
    // Each command line from the Exec expansion is started even after an earlier one failed; the
    // result is false if any of them failed.
    for (std::vector<std::string> line : expandExecLine(app.exec, files, context)) {
        if (app.entry.boolean("Terminal")) line.insert(line.begin(), {"x-terminal-emulator", "-e"});
        if (line.empty()) continue;
        QStringList arguments;
        // line[0] is the program and the rest are its arguments, each passed as one argument with
        // no shell to split or expand it.
        for (size_t i = 1; i < line.size(); ++i)
            arguments << pathText(line[i]);
        if (!desktopBackend().startDetached(pathText(line[0]), arguments, pathText(workingFolder)))
            all = false;
    }
    return all;
}

bool chooseAndOpen(const std::string& file, const std::string& type, const ApplicationCatalog& catalog,
                   const std::string& folder, QWidget* parent) {
    DesktopBackend& backend = desktopBackend();
    // Once the portal has accepted, it owns the rest of the choice, so our own list is never
    // shown.
    if (backend.portalOpenFile(file)) return true;
    std::vector<const Application*> apps = catalog.applicationsFor(type);
    const QString name = pathText(std::string(lastPathComponent(file)));
    if (apps.empty()) {
        backend.inform(qs(TL(4207, "Es gibt kein Programm, das '%1' öffnen kann.", {name.toStdString()})),
                       parent);
        return false;
    }
    std::vector<ApplicationChoice> choices;
    for (const Application* app : apps)
        choices.push_back({qs(app->id), qs(app->name), desktopIcon(app->icon)});
    int chosen = backend.chooseApplication(name, choices, parent);
    // Cancel gives -1, and any index outside the list is treated the same way, so nothing is
    // started.
    if (chosen < 0 || chosen >= static_cast<int>(apps.size())) return false;
    return launch(*apps[static_cast<size_t>(chosen)], {file}, folder);
}

bool openItem(const std::string& file, bool openWith, const std::string& folder, QWidget* parent) {
    // An empty path or one that does not exist is refused before any type lookup or dialog.
    if (file.empty() || !entryExists(file)) return false;
    const std::string type = typeOf(file);
    // The catalog is loaded anew on each call from the backend's environment, so newly installed
    // applications are found without a restart.
    const ApplicationCatalog catalog = ApplicationCatalog::load(desktopBackend().environment());
    // The desktop's opener is tried only when the catalog has a default for the type; if the
    // opener refuses, the chooser follows.
    if (!openWith && catalog.defaultFor(type) && desktopBackend().openUrl(fileUrlOfPath(file))) return true;
    return chooseAndOpen(file, type, catalog, folder, parent);
}

} // namespace

DesktopBackend::DesktopBackend() = default;
DesktopBackend::DesktopBackend(QDBusConnection bus) : m_bus(std::move(bus)) {}
DesktopBackend::~DesktopBackend() = default;

bool DesktopBackend::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopBackend::startDetached(const QString& program, const QStringList& arguments,
                                   const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

QDBusConnection& DesktopBackend::bus() {
    // The session bus is connected on first use, unless a bus was given at construction.
    if (!m_bus) m_bus = QDBusConnection::sessionBus();
    return *m_bus;
}

bool DesktopBackend::serviceAvailable(const QString& name) {
    if (!bus().isConnected()) return false;
    QDBusConnectionInterface* daemon = bus().interface();
    if (!daemon) return false;
    if (daemon->isServiceRegistered(name).value()) return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(name);
}

bool DesktopBackend::portalOpenFile(const std::string& path) {
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    if (!serviceAvailable(service)) return false;
    // O_PATH: the portal gets the file itself without our reading it (a FIFO never blocks).
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    QDBusUnixFileDescriptor handle(fd); // keeps a duplicate
    ::close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    QVariantMap options;
    options.insert(QStringLiteral("ask"), true);
    // The arguments are an empty parent window, the descriptor and the options.
    call << QString() << QVariant::fromValue(handle) << options;
    // The call blocks the GUI thread for up to kBusTimeoutMs. Any reply other than a normal
    // return, including an error or a timeout, counts as a refusal.
    return bus().call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool DesktopBackend::showItems(const QStringList& uris) {
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (!serviceAvailable(service)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
    // ShowItems takes the URIs and a startup id, which is passed empty.
    call << uris << QString();
    return bus().call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

int DesktopBackend::chooseApplication(const QString& fileName, const std::vector<ApplicationChoice>& choices,
                                      QWidget* parent) {
    ApplicationChooser chooser(fileName, choices, parent);
    // chosenIndex is read only on acceptance; its -1 for an empty list passes through.
    return chooser.exec() == QDialog::Accepted ? chooser.chosenIndex() : -1;
}

void DesktopBackend::inform(const QString& text, QWidget* parent) {
    QMessageBox::information(parent, QStringLiteral("Quolmar"), text);
}

QAction* DesktopBackend::execMenu(QMenu& menu, const QPoint& globalPos) {
    return menu.exec(globalPos);
}

EnvLookup DesktopBackend::environment() const {
    return {};
}

DesktopBackend& desktopBackend() {
    static DesktopBackend real;
    // The real backend is built on the first call. A backend set later replaces it until
    // setDesktopBackend(nullptr).
    return g_backend ? *g_backend : real;
}

void setDesktopBackend(DesktopBackend* backend) {
    g_backend = backend;
}

QUrl fileUrlOfPath(const std::string& path) {
    // Passing the pre-encoded bytes in StrictMode stops QUrl from re-encoding the path as text, so
    // every byte stays as encoded.
    return QUrl::fromEncoded(QByteArray::fromStdString("file://" + percentEncodePath(path)),
                             QUrl::StrictMode);
}

QIcon desktopIcon(const std::string& iconValue) {
    if (iconValue.empty()) return {};
    // Only a leading slash makes the value a file path. Any other value is looked up in the icon
    // theme, and an unknown name gives a null icon.
    if (iconValue[0] == '/') return QIcon(pathText(iconValue));
    return QIcon::fromTheme(qs(iconValue));
}

bool openWithApplication(const std::string& file, const std::string& parameters, bool openWith,
                         QWidget* parent) {
    // No working folder is given, so an application started from the chooser falls back to its
    // entry's Path key.
    return openWithVerb("Open", file, parameters, "", 1, openWith, parent);
}

bool openWithVerb(const std::string& verb, const std::string& file, const std::string& parameters,
                  const std::string& folder, int showCommand, bool openWith, QWidget* parent) {
    (void)verb;
    (void)parameters;
    (void)showCommand;
    return trap({.routine = "xShellExecuteW", .module = kModule}, false,
                [&] { return openItem(file, openWith, folder, parent); });
}

bool showInFileManager(const std::string& path) {
    return showInFileManager(std::vector<std::string>{path});
}

bool showInFileManager(const std::vector<std::string>& paths) {
    return trap({.routine = "xOpenExplorerSelect", .module = kModule}, false, [&] {
        if (paths.empty()) return false;
        QStringList uris;
        for (const std::string& p : paths)
            uris << QString::fromLatin1(fileUrlOfPath(p).toEncoded());
        if (desktopBackend().showItems(uris)) return true;
        // The fallback opens only the parent folder of the first path; the other items are not
        // shown.
        return desktopBackend().openUrl(fileUrlOfPath(parentPath(paths.front())));
    });
}

bool openWebAddress(std::string& address) {
    return trap({.routine = "StartURL", .module = "z_Internet"}, false, [&] {
        // completeWebAddress may rewrite the caller's string before it is parsed; if it returns
        // false, nothing is opened.
        if (!completeWebAddress(address)) return false;
        const QUrl url(qs(address), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        // Addresses with a scheme other than http or https, or with no host, are refused, so file:
        // and other schemes never reach the desktop.
        if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) return false;
        return desktopBackend().openUrl(url);
    });
}
