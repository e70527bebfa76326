#pragma once
// Handing files, folders and web addresses to the desktop: open an item with its application, let
// the user choose the application, show items in the file manager, open a web address. Programs
// are started with argument lists, never through a shell. Everything that reaches outside the
// program (the desktop's launcher, D-Bus, new processes, dialogs) goes through DesktopBackend, so
// tests can put their own in and nothing is really started.
#include "foundation/files/DataFolders.h"

#include <QDBusConnection>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QWidget;

// An application the chooser offers.
struct ApplicationChoice {
    QString id;   // desktop file id
    QString name; // in the user's language
    QIcon icon;
};

class DesktopBackend {
public:
    // Asks the portal and the file manager on the session bus, reached on first use.
    DesktopBackend();
    // Asks them on this bus instead.
    explicit DesktopBackend(QDBusConnection bus);
    virtual ~DesktopBackend();

    // The desktop's default handling of the address (QDesktopServices). False when it refused.
    virtual bool openUrl(const QUrl& url);
    // Starts a program with its arguments, detached. False when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder);
    // The desktop portal's "open with" dialog for the file (OpenURI.OpenFile, ask=true). False when
    // no portal runs or it refused.
    virtual bool portalOpenFile(const std::string& path);
    // The file manager shows these items selected (FileManager1.ShowItems). False when no file
    // manager offers that or it refused.
    virtual bool showItems(const QStringList& uris);
    // Our own chooser: the index of the chosen application, -1 when the user cancelled.
    virtual int chooseApplication(const QString& fileName, const std::vector<ApplicationChoice>& choices,
                                  QWidget* parent);
    // Tells the user something (a message box).
    virtual void inform(const QString& text, QWidget* parent);
    // Shows a popup menu and returns the chosen entry, nullptr when none was chosen.
    virtual QAction* execMenu(QMenu& menu, const QPoint& globalPos);
    // Where the desktop entries and association lists are found (XDG_* variables); {} = getenv.
    virtual EnvLookup environment() const;

protected:
    // Whether a D-Bus service runs or can be started on the bus.
    bool serviceAvailable(const QString& name);
    QDBusConnection& bus();

private:
    std::optional<QDBusConnection> m_bus;
};

// The backend in use; setDesktopBackend(nullptr) puts the real one back. The caller keeps
// ownership of what it sets.
DesktopBackend& desktopBackend();
void setDesktopBackend(DesktopBackend* backend);

// The file URL of a path, its bytes percent-encoded exactly (names that are not UTF-8 survive).
QUrl fileUrlOfPath(const std::string& path);
// The icon a desktop entry's Icon value names: a file for an absolute path, else a theme icon.
QIcon desktopIcon(const std::string& iconValue);

// Opens the file or folder with the application of its type. With openWith, or when its type has
// no application or the desktop could not open it, the user chooses one: in the desktop portal's
// dialog when a portal runs, else in our chooser of the applications that take the type or a type
// it derives from (a message when there is none). The type comes from the item's name; which
// application opens it follows the desktop's rules (ApplicationCatalog). parameters are not
// passed: an item is opened, never run as a program. True when the item was handed to an
// application.
bool openWithApplication(const std::string& file, const std::string& parameters = {}, bool openWith = false,
                         QWidget* parent = nullptr);
// The same with a verb ("Open" or empty; other verbs are taken as "Open") and the working folder
// of an application started from the chooser. showCommand is ignored: the desktop places windows.
bool openWithVerb(const std::string& verb, const std::string& file, const std::string& parameters,
                  const std::string& folder, int showCommand, bool openWith, QWidget* parent = nullptr);

// Shows the items selected in the file manager; without one that offers this, opens the folder of
// the first item. True when something was handed over.
bool showInFileManager(const std::string& path);
bool showInFileManager(const std::vector<std::string>& paths);

// Opens a web address in the browser after completeWebAddress's rule (which also changes the caller's
// text). Only a valid http or https address with a host goes out. True when the desktop took it.
bool openWebAddress(std::string& address);
