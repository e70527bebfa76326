// Every text the program shows comes from the catalogue of its language. In each of the six
// languages the window is built, a small tree scanned, and everything with a text is walked: the
// widgets of the window and its dialogs (captions, tooltips, placeholders), the controls of every
// bar set and popup, the column titles of every view, the item menus of every view, the messages
// handed to the desktop. Then every command of every bar is run (except those that end the window)
// and whatever it brings up, dialog, message or menu, is walked and closed unanswered.
//
// A text passes when it is made of a catalogue text of that language (German: the defaults the
// program asked for), its placeholders standing for anything, or carries no words at all (numbers,
// paths, addresses, the program's name and version). Every text number asked for must be in all
// five catalogues.
//
// The commands run on the real program, so they run where they can harm nothing: in a mount
// namespace of this process in which the machine's mount table shows only a small RAM disk with
// the test's folders. Where no such namespace can be made (not root), the commands are left out.
#include "app/ProgramStart.h"
#include "app/ui/ElidedLabel.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowMain.h"
#include "app/ui/dialogs/AboutDialog.h"
#include "app/ui/dialogs/OptionsDialog.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "export/ui/ListSaveDialog.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/TreeSaveDialog.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/ApplicationChooser.h"
#include "foundation/ui/DesktopServices.h"
#include "foundation/ui/ErrorDialog.h"
#include "foundation/ui/ItemMenu.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "scan/StopStatus.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------------------------
// The place where commands may run

struct Sandbox {
    std::string folder; // a RAM disk, the only mount the program sees; "" when there is none
    std::string why;    // why there is none
};
Sandbox g_sandbox;

Sandbox enterSandbox() {
    Sandbox s;
    if (::geteuid() != 0) {
        s.why = "a mount namespace needs root";
        return s;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        s.why = std::string("no private mount namespace: ") + std::strerror(errno);
        return s;
    }
    const std::string folder = makeTemporaryFolder("walk");
    if (folder.empty() || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m,mode=0700") != 0) {
        s.why = std::string("no RAM disk: ") + std::strerror(errno);
        if (!folder.empty()) ::rmdir(folder.c_str());
        return s;
    }
    // On the RAM disk itself, so that it goes with it.
    const std::string fakeTable = folder + "/.mountinfo";
    std::ofstream(fakeTable) << "900 1 0:900 / " << folder << " rw,relatime - tmpfs tmpfs rw,size=16384k\n";
    const std::string table = "/proc/" + std::to_string(::getpid()) + "/mountinfo";
    if (::mount(fakeTable.c_str(), table.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        s.why = std::string("the mount table cannot be replaced: ") + std::strerror(errno);
        ::umount2(folder.c_str(), MNT_DETACH);
        ::rmdir(folder.c_str());
        return s;
    }
    s.folder = folder;
    return s;
}

void leaveSandbox(const Sandbox& s) {
    if (s.folder.empty()) return;
    ::umount2(("/proc/" + std::to_string(::getpid()) + "/mountinfo").c_str(), MNT_DETACH);
    ::umount2(s.folder.c_str(), MNT_DETACH);
    ::rmdir(s.folder.c_str());
}

// ---------------------------------------------------------------------------------------------
// The desktop, recorded: nothing is opened, menus are read and closed.

using Requested = std::map<int, std::set<std::string>>;

struct Shown {
    QString where;
    QString text;
};

class WalkBackend : public DesktopBackend {
public:
    std::vector<Shown>* texts = nullptr;
    std::function<void(QMenu&, const QString&)> readMenu;

    bool openUrl(const QUrl&) override { return false; } // no browser: the messages show too
    bool startDetached(const QString&, const QStringList&, const QString&) override { return false; }
    bool portalOpenFile(const std::string&) override { return false; }
    bool showItems(const QStringList&) override { return false; }
    int chooseApplication(const QString&, const std::vector<ApplicationChoice>&, QWidget*) override {
        return -1;
    }
    void inform(const QString& text, QWidget*) override {
        texts->push_back({QStringLiteral("message"), text});
    }
    QAction* execMenu(QMenu& menu, const QPoint&) override {
        readMenu(menu, QStringLiteral("item menu"));
        return nullptr;
    }
    EnvLookup environment() const override {
        return [](const char*) -> const char* { return nullptr; };
    }
};

// ---------------------------------------------------------------------------------------------
// Catalogues

std::map<int, std::map<int, std::string>> loadCatalogues() {
    const std::pair<int, const char*> files[] = {{kLanguageEnglish, "eng.lng"},
                                                 {kLanguageDutch, "dut.lng"},
                                                 {kLanguageItalian, "ita.lng"},
                                                 {kLanguageSwedish, "swe.lng"},
                                                 {kLanguageRussian, "rus.lng"}};
    std::map<int, std::map<int, std::string>> all;
    for (const auto& [id, name] : files) {
        std::ifstream in(programCatalogueFolder() + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        for (auto& [number, text] : parseTextCatalogue(s.str()))
            all[id][number] = text;
    }
    return all;
}

// A catalogue text as a whole-text pattern: each "%n" stands for any text, "%!" for a line break.
// Texts with fewer than two letters besides their placeholders say nothing and are left out.
std::optional<QRegularExpression> patternOf(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|!)"));
    QString pattern;
    int letters = 0, at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString plain = text.mid(at, m.capturedStart() - at);
        for (QChar c : plain)
            letters += c.isLetter();
        pattern += QRegularExpression::escape(plain);
        pattern += m.captured(1) == QStringLiteral("!") ? QStringLiteral("\\n") : QStringLiteral("(.*)");
        at = m.capturedEnd();
    }
    const QString rest = text.mid(at);
    for (QChar c : rest)
        letters += c.isLetter();
    pattern += QRegularExpression::escape(rest);
    if (letters < 2) return std::nullopt;
    // Case aside: the pane headings show their text in capitals.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption |
                                  QRegularExpression::CaseInsensitiveOption);
}

// Words that are no language: the program's name and version, its edition, addresses and paths,
// the names of the export file formats.
bool carriesNoWords(QString text) {
    text = text.trimmed();
    if (text.startsWith('/') || text.contains(QStringLiteral("://")) ||
        text.startsWith(QStringLiteral("www.")) || text == QStringLiteral("TXT") ||
        text == QStringLiteral("CSV"))
        return true;
    for (const QString& fixed : {QStringLiteral("(Portable Edition)"), QStringLiteral("Quolmar"),
                                 QString::fromStdString(programVersionText())})
        text.remove(fixed);
    for (QChar c : text)
        if (c.isLetter()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading what is shown

class Walker {
public:
    std::vector<Shown> texts;
    // Text numbers of controls' tags, with the text each showed (German: the designed default).
    std::map<int, std::set<QString>> tagged;

    void add(const QString& where, const QString& text) {
        if (!text.trimmed().isEmpty()) texts.push_back({where, text});
    }

    void readMenu(QMenu& menu, const QString& where) {
        add(where, menu.title());
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            add(where, a->text());
            if (a->toolTip() != a->text() && a->toolTip() != QString(a->text()).remove('&'))
                add(where + QStringLiteral(" tooltip"), a->toolTip());
            if (a->menu()) readMenu(*a->menu(), where + QStringLiteral(" / ") + a->text());
        }
    }

    void readBars(CommandBars& set) {
        const QString where = set.objectName();
        for (CommandControl* c : set.allControls()) {
            if (c->type() == CommandControlType::Custom) continue; // hosts a widget of its own
            add(where + QStringLiteral(" #%1").arg(c->id()), c->caption());
            add(where + QStringLiteral(" #%1 tooltip").arg(c->id()), c->toolTip());
            add(where + QStringLiteral(" #%1 description").arg(c->id()), c->description());
        }
    }

    void readTag(QWidget* w, const QString& caption) {
        const ControlTag tag = parseControlTag(w->property("tag").toString().toStdString());
        if (tag.caption) tagged[*tag.caption].insert(caption);
        if (tag.tooltip) tagged[*tag.tooltip].insert(w->toolTip());
    }

    // A window and everything in it. Qt's own dialogs (file, font, print) speak Qt's catalogues:
    // of them only the texts we give (a message box's text) are read.
    void readWindow(QWidget* root) {
        const QString where =
            QString::fromLatin1(root->metaObject()->className()) + QStringLiteral(" ") + root->objectName();
        const bool qtOwn =
            QByteArray(root->metaObject()->className()).startsWith('Q') && qobject_cast<QDialog*>(root);
        const bool ourTitle = !qtOwn || qobject_cast<QMessageBox*>(root) || qobject_cast<QInputDialog*>(root);
        if (root->isWindow() && ourTitle) add(where + QStringLiteral(" title"), root->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(root)) {
            add(where, box->text());
            add(where, box->informativeText());
            for (QAbstractButton* b : box->buttons())
                if (box->standardButton(b) == QMessageBox::NoButton)
                    add(where + QStringLiteral(" button"), b->text());
            return;
        }
        if (auto* input = qobject_cast<QInputDialog*>(root)) {
            add(where, input->labelText());
            return;
        }
        if (qtOwn) return;
        std::vector<QWidget*> widgets{root};
        for (QWidget* w : root->findChildren<QWidget*>())
            widgets.push_back(w);
        for (QWidget* w : widgets) {
            if (w != root && w->isWindow()) continue; // read as a window of its own when it shows
            if (insideFolderBox(w)) continue;         // the folder box lists folders
            const QString at = where + QStringLiteral(" > ") +
                               QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" ") +
                               w->objectName();
            add(at + QStringLiteral(" tooltip"), w->toolTip());
            add(at + QStringLiteral(" status tip"), w->statusTip());
            add(at + QStringLiteral(" what's this"), w->whatsThis());
            QString caption;
            if (auto* l = qobject_cast<QLabel*>(w))
                caption = l->text();
            else if (auto* e = qobject_cast<ElidedLabel*>(w))
                caption = e->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                auto* box = qobject_cast<QDialogButtonBox*>(b->parentWidget());
                if (box && box->standardButton(b) != QDialogButtonBox::NoButton) continue; // Qt's text
                caption = b->text();
            } else if (auto* g = qobject_cast<QGroupBox*>(w))
                caption = g->title();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                add(at + QStringLiteral(" placeholder"), e->placeholderText());
            else if (auto* c = qobject_cast<QComboBox*>(w)) {
                if (!c->isEditable())
                    for (int i = 0; i < c->count(); ++i)
                        add(at + QStringLiteral(" entry"), c->itemText(i));
            } else if (auto* t = qobject_cast<QTabBar*>(w)) {
                for (int i = 0; i < t->count(); ++i)
                    add(at + QStringLiteral(" tab"), t->tabText(i));
            } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
                readTitles(*v, at);
            } else if (auto* m = qobject_cast<QMenu*>(w)) {
                readMenu(*m, at);
            } else if (auto* set = qobject_cast<CommandBars*>(w)) {
                readBars(*set);
            }
            add(at, caption);
            readTag(w, caption);
        }
    }

    void readTitles(QAbstractItemView& view, const QString& where) {
        QAbstractItemModel* model = view.model();
        if (!model) return;
        for (int c = 0; c < model->columnCount(); ++c) {
            add(where + QStringLiteral(" column title"), model->headerData(c, Qt::Horizontal).toString());
            add(where + QStringLiteral(" column tooltip"),
                model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
        }
    }

private:
    static bool insideFolderBox(QWidget* w) {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (p->objectName() == QStringLiteral("cboOrdner")) return true;
        return false;
    }
};

// Reads and closes whatever a command brings up: modal dialogs (nested ones too) and popups.
class Closer : public QObject {
public:
    explicit Closer(Walker& walker) : m_walker(walker) {
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(15);
    }

private:
    void tick() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(popup))
                m_walker.readMenu(*menu, QStringLiteral("popup"));
            else
                m_walker.readWindow(popup);
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        m_walker.readWindow(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* escape = box->escapeButton()) {
                escape->click();
                return;
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    Walker& m_walker;
    QTimer m_timer;
};

} // namespace

class CatalogueWalkTest : public QObject {
    Q_OBJECT

    std::map<int, std::map<int, std::string>> m_catalogues;

private slots:
    void initTestCase() {
        m_catalogues = loadCatalogues();
        QCOMPARE(m_catalogues.size(), std::size_t(5));
        if (g_sandbox.folder.empty()) qWarning("commands are not run: %s", g_sandbox.why.c_str());
    }

    void everyShownTextIsTheCataloguesInEveryLanguage_data() {
        QTest::addColumn<int>("language");
        for (int id : {kLanguageGerman, kLanguageEnglish, kLanguageDutch, kLanguageItalian, kLanguageSwedish,
                       kLanguageRussian})
            QTest::newRow(std::to_string(id).c_str()) << id;
    }

    void everyShownTextIsTheCataloguesInEveryLanguage() {
        QFETCH(int, language);
        TempTree data{TempTree::ProgramDataFolder};
        std::unique_ptr<TempTree> ownTree;
        std::string fixture;
        if (!g_sandbox.folder.empty()) {
            fixture = g_sandbox.folder + "/walk-" + std::to_string(language);
        } else {
            ownTree = std::make_unique<TempTree>();
            fixture = ownTree->path("walk");
        }
        {
            const std::string ini = settingsFilePath();
            QVERIFY(writeSetting("Allgemein", "Lang", std::to_string(language), ini));
            for (const char* key :
                 {"CreateListTOP", "CreateListHardlink", "CreateListJunction", "FilePreview"})
                QVERIFY(writeSetting("Optionen", key, "1", ini));
        }
        writeFixture(fixture);

        LanguageSetup setup;
        setup.catalogueFolder = programCatalogueFolder();
        setup.arguments = std::vector<std::string>{};
        chooseLanguage("", false, setup);
        QCOMPARE(currentLanguage(), language);
        installQtTranslations(language);

        std::mutex requestedMutex;
        Requested requested; // a number may serve several call sites, each with its default
        setTextRequestObserver([&](int number, std::string_view german) {
            std::lock_guard lock(requestedMutex);
            requested[number].insert(std::string(german));
        });

        Walker walker;
        WalkBackend backend;
        backend.texts = &walker.texts;
        backend.readMenu = [&](QMenu& m, const QString& where) { walker.readMenu(m, where); };
        setDesktopBackend(&backend);
        stopStatus() = StopNone;

        {
            Closer closer(walker);
            MainWindow::Setup s;
            s.portable = true;
            s.arguments = {fixture};
            MainWindow w(s);
            w.folderBox().setBrowser(
                [](QWidget*, const std::string&, const std::string&) { return std::string(); });
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The first activation scans the folder of the command line.
            QTRY_VERIFY_WITH_TIMEOUT(!w.results().tree.roots().empty() && !w.isBusy(), 20000);
            walker.readWindow(&w);

            // The item menus of every view, for one item and for two, at the top and below.
            for (GridView* view : w.findChildren<GridView*>()) {
                for (int level : {0, 1})
                    for (std::vector<std::string> items :
                         {std::vector<std::string>{fixture + "/big.bin"},
                          std::vector<std::string>{fixture + "/big.bin", fixture + "/docs"}}) {
                        std::unique_ptr<QMenu> menu =
                            buildItemMenu({view->objectName(), items, level, "docs"}, &w);
                        walker.readMenu(*menu, view->objectName() + QStringLiteral(" item menu"));
                    }
                // And whatever a right click on its first row brings up.
                if (view->model() && view->model()->rowCount() > 0) {
                    view->setCurrentIndex(view->model()->index(0, 0));
                    const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
                    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
                    QApplication::sendEvent(view->viewport(), &click);
                    QTRY_VERIFY(!w.isBusy());
                }
            }

            if (!g_sandbox.folder.empty()) runEveryCommand(w);
            if (!w.closed()) walker.readWindow(&w); // the panes, titles and status texts they left
            w.close();
        }

        // The dialogs, also where no command can open them here.
        FolderTree tree;
        tree.addRoot("/walk");
        FolderTreeModel treeModel(tree, makeColumns(kTreePane));
        ListTable<JunctionRow> links;
        const ListTableRows linkRows(links);
        const ColumnSchema linkColumns = makeColumns(kJunctionListPane);
        for (QWidget* dialog : std::initializer_list<QWidget*>{
                 new TreeSaveDialog(TreeExportSource{
                     .tree = tree, .selectedRow = kNoNode, .format = {}, .askFileName = {}, .pace = {}}),
                 new PrintDialog(TreePrintSource{.model = treeModel,
                     .selectedRow = kNoNode,
                     .font = {},
                     .indentation = 20,
                     .pacer = nullptr}),
                 new ListSaveDialog(linkRows, linkColumns),
                 new OptionsDialog(settingsFilePath(),
                                   FolderEntrySetup{.programPath = "/usr/bin/quolmar",
                                   .env = [](const char*) -> const char* { return nullptr; },
                                   .run = {}}),
                 new AboutDialog, new ErrorDialog,
                 new ApplicationChooser(
                     QStringLiteral("report.txt"),
                     {{QStringLiteral("editor.desktop"), QStringLiteral("Editor"), QIcon()}})}) {
            dialog->show();
            walker.readWindow(dialog);
            delete dialog;
        }

        setDesktopBackend(nullptr);
        setTextRequestObserver({});
        check(language, walker, requested);
    }

    void cleanupTestCase() { unloadCatalogue(); }

private:
    // A small tree with something for every list: sizes, a hard link, a link to a folder, a text.
    static void writeFixture(const std::string& folder) {
        auto write = [&](const std::string& rel, std::size_t size, char fill) {
            const std::string path = folder + "/" + rel;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::binary) << std::string(size, fill);
        };
        write("docs/report.txt", 1200, 'a');
        write("docs/old/archive.bin", 50000, 'b');
        write("big.bin", 200000, 'c');
        std::error_code ec;
        std::filesystem::create_hard_link(folder + "/big.bin", folder + "/docs/big-again.bin", ec);
        std::filesystem::create_directory_symlink("docs", folder + "/docs-link", ec);
    }

    // Every enabled command of every bar set, the pane bars first (the main bar deletes folders),
    // except the commands that end the window (quit and the six languages).
    static inline int commandsRun = 0;
    static void runEveryCommand(MainWindow& w) {
        const std::set<int> ending = {20, 35, 36, 37, 38, 39, 40};
        const auto all = w.bars().all();
        std::vector<CommandBars*> sets(all.begin(), all.end());
        std::reverse(sets.begin(), sets.end());
        for (CommandBars* set : sets) {
            for (CommandControl* c : set->allControls()) {
                if (w.closed()) return;
                if (set == w.bars().mainBar && ending.count(c->id())) continue;
                if (!c->isEnabled() || !c->isVisible() || c->type() == CommandControlType::Custom ||
                    c->type() == CommandControlType::Label)
                    continue;
                c->execute();
                ++commandsRun;
                QCoreApplication::processEvents();
                QTRY_VERIFY_WITH_TIMEOUT(!w.isBusy(), 20000);
                stopStatus() = StopNone;
            }
        }
    }

    void check(int language, const Walker& walker, const Requested& requested) {
        QStringList faults;
        std::set<int> numbers;
        for (const auto& [number, german] : requested)
            numbers.insert(number);
        for (const auto& [number, shown] : walker.tagged)
            numbers.insert(number);
        for (int number : numbers) {
            if (number <= 0) {
                const auto it = requested.find(number);
                faults << QStringLiteral("a text without a number: %1")
                              .arg(QString::fromStdString(it == requested.end() ? "" : *it->second.begin()));
                continue;
            }
            for (const auto& [id, catalogue] : m_catalogues)
                if (!catalogue.count(number))
                    faults << QStringLiteral("text %1 is missing from catalogue %2").arg(number).arg(id);
        }

        std::vector<QRegularExpression> patterns;
        auto addPattern = [&](const QString& text) {
            // Capitals too: "ß" becomes "SS", which no case-blind match knows.
            for (const QString& form : {text, text.toUpper()})
                if (auto p = patternOf(form)) patterns.push_back(*p);
        };
        for (int number : numbers) {
            if (language == kLanguageGerman) {
                if (auto it = requested.find(number); it != requested.end())
                    for (const std::string& german : it->second)
                        addPattern(QString::fromStdString(german));
                if (auto it = walker.tagged.find(number); it != walker.tagged.end())
                    for (const QString& designed : it->second)
                        addPattern(designed);
            } else if (auto it = m_catalogues.at(language).find(number);
                       it != m_catalogues.at(language).end()) {
                addPattern(QString::fromStdString(it->second));
            }
        }

        std::set<QString> reported;
        for (const Shown& s : walker.texts) {
            if (carriesNoWords(s.text)) continue;
            const bool matched =
                std::any_of(patterns.begin(), patterns.end(),
                            [&](const QRegularExpression& p) { return p.match(s.text).hasMatch(); });
            if (!matched && reported.insert(s.text).second)
                faults << QStringLiteral("not from the catalogue: \"%1\" (%2)").arg(s.text, s.where);
        }
        qInfo("%d texts read, %d commands run", int(walker.texts.size()), commandsRun);
        commandsRun = 0;
        if (!faults.isEmpty()) QFAIL(qPrintable(faults.mid(0, 60).join('\n')));
        QVERIFY(walker.texts.size() > 100); // the walk reached the window
    }
};

int main(int argc, char** argv) {
    g_sandbox = enterSandbox();
    // Also when the test library ends the program itself (listing the test functions).
    std::atexit([] { leaveSandbox(g_sandbox); });
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Quolmar")); // as the program names itself
        CatalogueWalkTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "CatalogueWalkTest.moc"
