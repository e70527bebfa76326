// What assistive technology sees of the main window, asked through Qt's accessibility interface as
// a screen reader asks: every bar is a tool bar named after its pane, the unit buttons are radio
// buttons, every text box, combo box, picture-only button, grid and in-place editor has a name
// from the catalogues (in German and in another language), a drive without a label says so in the
// language, and the status panels are texts named by what they show, following every change.
#include "app/ui/ElidedLabel.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/OptionMarks.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/preview/PreviewController.h"
#include "app/ui/preview/PreviewModules.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "export/ui/PrintDialog.h"
#include "export/ui/TreeSaveDialog.h"
#include "foundation/settings/Translation.h"
#include "grid/TreeColumns.h"
#include "grid/ui/FolderTreeModel.h"
#include "grid/ui/GridView.h"
#include "lists/DriveTable.h"
#include "lists/ui/DriveTableController.h"
#include "support/FixedDrives.h"
#include "support/StartLanguage.h"
#include "support/TempTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <functional>
#include <set>

namespace {

QAccessibleInterface* accessible(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

QString nameOf(QObject* o) {
    QAccessibleInterface* a = accessible(o);
    return a ? a->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// Every interface a screen reader reaches from the window by walking the children.
void reachable(QAccessibleInterface* at, std::set<QObject*>& seen, int depth = 0) {
    if (!at || depth > 60) return;
    if (QObject* o = at->object()) seen.insert(o);
    for (int i = 0; i < at->childCount(); ++i)
        reachable(at->child(i), seen, depth + 1);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;

    // The window in a language (7 German, 9 English), shown.
    std::unique_ptr<MainWindow> window(int language) {
        if (!startLanguage(language)) qWarning("language %d not started", language);
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        auto w = std::make_unique<MainWindow>(s);
        w->resize(1200, 800);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
        return w;
    }

private slots:
    void init() { m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder); }
    void cleanup() {
        m_data.reset();
        unloadCatalogue();
    }

    // Every bar of every set is a tool bar that a screen reader reaches from the window. The main
    // bar has a name of its own; the two bars over each pane (its heading and its commands) are
    // named after their pane in the program's language, so no two bars share a name. A bar the
    // program gave no name is named by its caption.
    void barsAreToolBarsNamedAfterTheirPane_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("German") << 7;
        QTest::newRow("English") << 9;
    }
    void barsAreToolBarsNamedAfterTheirPane() {
        QFETCH(int, language);
        const bool de = language == 7;
        auto w = window(language);
        const WindowBars& b = w->bars();
        const struct {
            CommandBars* set;
            int bar;
            QString name;
        } cases[] = {
            {b.mainBar, 1, de ? "Hauptleiste" : "Main bar"},
            {b.treeBar, 1, de ? "Ordner: Überschrift" : "Folders: heading"},
            {b.treeBar, 2, de ? "Ordner: Befehle" : "Folders: commands"},
            {b.driveBar, 1, de ? "Laufwerke: Überschrift" : "Drives: heading"},
            {b.driveBar, 2, de ? "Laufwerke: Befehle" : "Drives: commands"},
            {b.fileListBar, 1, de ? "Dateien: Überschrift" : "Files: heading"},
            {b.fileListBar, 2, de ? "Dateien: Befehle" : "Files: commands"},
            {b.largestFilesBar, 1, de ? "Größten Dateien: Überschrift" : "Largest files: heading"},
            {b.largestFilesBar, 2, de ? "Größten Dateien: Befehle" : "Largest files: commands"},
            {b.hardlinkBar, 1, de ? "Hardlinks: Überschrift" : "Hard links: heading"},
            {b.hardlinkBar, 2, de ? "Hardlinks: Befehle" : "Hard links: commands"},
            {b.junctionBar, 1, de ? "Links: Überschrift" : "Links: heading"},
            {b.junctionBar, 2, de ? "Links: Befehle" : "Links: commands"},
        };
        std::set<QObject*> seen;
        reachable(accessible(w.get()), seen);
        int bars = 0;
        for (CommandBars* set : b.all())
            bars += set->barCount();
        QCOMPARE(bars, int(std::size(cases)));
        for (const auto& c : cases) {
            FlowToolBar* shown = c.set->bar(c.bar)->toolBar();
            const QByteArray where = c.set->objectName().toUtf8() + " bar " + QByteArray::number(c.bar);
            QAccessibleInterface* a = accessible(shown);
            QVERIFY2(a, where.constData());
            QVERIFY2(a->role() == QAccessible::ToolBar, where.constData());
            QCOMPARE(a->text(QAccessible::Name), c.name);
            if (shown->isVisible()) QVERIFY2(seen.count(shown), where.constData());
        }

        CommandBars plain(QStringLiteral("plain"));
        CommandBar* bar = plain.addBar(QStringLiteral("Commands"));
        QCOMPARE(nameOf(bar->toolBar()), QStringLiteral("Commands"));
        bar->setTitle(QStringLiteral("Renamed"));
        QCOMPARE(nameOf(bar->toolBar()), QStringLiteral("Renamed"));
    }

    // The four unit buttons of every view are radio buttons whatever their marks, exactly one of
    // them checked, before and after the user chose another unit.
    void unitButtonsAreOneRadioGroup() {
        auto w = window(7);
        const WindowBars& b = w->bars();
        const std::pair<CommandBars*, int> groups[] = {{b.treeBar, cmdId(TreeCommand::Bytes)},
                                                       {b.driveBar, cmdId(DrivesCommand::Bytes)},
                                                       {b.fileListBar, cmdId(ListCommand::Bytes)},
                                                       {b.largestFilesBar, cmdId(ListCommand::Bytes)},
                                                       {b.hardlinkBar, cmdId(ListCommand::Bytes)}};
        for (const auto& [set, first] : groups) {
            const QByteArray where = set->objectName().toUtf8();
            auto checkGroup = [&](int wantChecked) {
                for (int id = first; id < first + 4; ++id) {
                    CommandControl* c = set->findControl(id);
                    QVERIFY2(c, where.constData());
                    QAccessibleInterface* a =
                        accessible(set->bar(2)->toolBar()->widgetForAction(c->action()));
                    QVERIFY2(a, where.constData());
                    QVERIFY2(a->role() == QAccessible::RadioButton, where + " " + QByteArray::number(id));
                    QVERIFY2(a->state().checkable, where.constData());
                    QCOMPARE(bool(a->state().checked), id == wantChecked);
                }
            };
            int checked = 0;
            for (int id = first; id < first + 4; ++id)
                if (set->findControl(id)->isChecked()) checked = id;
            QVERIFY2(checked != 0, where.constData());
            checkGroup(checked);
            const int other = checked == first ? first + 1 : first;
            set->findControl(other)->action()->trigger();
            checkGroup(other);
        }
    }

    // Every switch on the bars (view marks, icons, preview, decimals, the column toggles) reads as
    // a check box, marked or not, and turning it over changes only its state; a plain command
    // stays a push button.
    void switchesAreCheckBoxesMarkedOrNot() {
        auto w = window(7);
        const WindowBars& b = w->bars();
        const auto buttonOf = [](CommandBars* set, int id) -> QWidget* {
            CommandControl* c = set ? set->findControl(id) : nullptr;
            for (CommandBar* bar : c ? set->bars() : std::vector<CommandBar*>{})
                if (QWidget* shown = bar->toolBar()->widgetForAction(c->action())) return shown;
            return nullptr;
        };
        struct Switch {
            CommandBars* set;
            int id;
        };
        std::vector<Switch> switches;
        for (const OptionMarks::Mark& m : OptionMarks::all())
            if (buttonOf(b.*m.set, m.id)) switches.push_back({b.*m.set, m.id});
        switches.push_back({b.mainBar, cmdId(MainCommand::ViewTree)});
        for (const PaneDescriptor* pane : kPanes)
            for (int i = 0; i < pane->toggleCount(); ++i)
                switches.push_back({b.of(pane->pane), columnToggleId(pane->pane, pane->positionOfToggle(i))});
        int marked = 0, unmarked = 0;
        for (const Switch& s : switches) {
            const QByteArray where = s.set->objectName().toUtf8() + " " + QByteArray::number(s.id);
            QWidget* shown = buttonOf(s.set, s.id);
            QVERIFY2(shown, where.constData());
            CommandControl* c = s.set->findControl(s.id);
            (c->isChecked() ? marked : unmarked)++;
            for (bool flipped : {false, true}) {
                if (flipped) c->setChecked(!c->isChecked());
                QAccessibleInterface* a = accessible(shown);
                QVERIFY2(a && a->role() == QAccessible::CheckBox, where.constData());
                QVERIFY2(a->state().checkable, where.constData());
                QVERIFY2(bool(a->state().checked) == c->isChecked(), where.constData());
            }
        }
        QVERIFY(marked > 0 && unmarked > 0); // both states were seen before any was turned over
        QAccessibleInterface* plain = accessible(buttonOf(b.treeBar, cmdId(TreeCommand::FitColumns)));
        QVERIFY(plain && plain->role() == QAccessible::PushButton);
    }

    // The save and print dialogs: the count's button without a caption and its number box have
    // names, and the combo boxes are named by their labels (their value is what they show).
    void exportDialogsNameTheirFields_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("German") << 7;
        QTest::newRow("Russian") << 25;
    }
    void exportDialogsNameTheirFields() {
        QFETCH(int, language);
        const bool de = language == 7;
        auto w = window(language);
        FolderTree tree;
        const NodeId root = tree.addRoot("/data");
        FolderTreeModel model(tree, makeColumns(kTreePane));
        TreeSaveDialog save({.tree = tree, .selectedRow = root, .format = {}, .askFileName = {}, .pace = {}});
        PrintDialog print(
            {.model = model, .selectedRow = root, .font = QFont(), .indentation = 20, .pacer = nullptr});
        const QString onlyFirst = de ? "Nur die ersten Ordnerebenen" : "Только первые уровни папок";
        const QString count = de ? "Anzahl der Ordnerebenen" : "Число уровней папок";
        const struct {
            const char* what;
            QObject* object;
            QString name;
        } cases[] = {
            {"save: count button", save.levelChoice(1), onlyFirst},
            {"save: count box", save.levelsBox(), count},
            {"save: format", save.formatBox(), de ? "Dateiformat:" : "Формат файла:"},
            {"save: delimiter", save.delimiterBox(), de ? "Trennzeichen:" : "Разделитель:"},
            {"print: count button", print.levelChoice(1), onlyFirst},
            {"print: count box", print.levelsBox(), count},
        };
        for (const auto& c : cases) {
            QAccessibleInterface* a = accessible(c.object);
            QVERIFY2(a, c.what);
            QCOMPARE(a->text(QAccessible::Name), c.name);
        }
        QCOMPARE(accessible(save.formatBox())->text(QAccessible::Value), QStringLiteral("TXT"));
        QCOMPARE(accessible(save.formatBox())->role(), QAccessible::ComboBox);

        // The folder box keeps its name with a folder in it.
        QComboBox* box = w->folderBox().comboBox();
        box->setEditText(QStringLiteral("/some/folder"));
        QCOMPARE(nameOf(box),
                 de ? QStringLiteral("Ordner zum Einlesen") : QStringLiteral("Папка для сканирования"));
        QCOMPARE(accessible(box)->text(QAccessible::Value), QStringLiteral("/some/folder"));
    }

    // A drive without a label says so in the program's language.
    void driveTableNamesAMissingLabelInTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("noLabel");
        QTest::newRow("German") << 7 << QStringLiteral("(ohne Bezeichnung)");
        QTest::newRow("English") << 9 << QStringLiteral("(no label)");
    }
    void driveTableNamesAMissingLabelInTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, noLabel);
        auto w = window(language);
        DriveTableController& drives = *w->driveTable();
        drives.setDriveLister([] {
            return std::vector<DriveInfo>{
                {"/", "/dev/sda2", "ext4", kDriveTypeFixed, ""},
                {"/media/stick", "/dev/sdb1", "vfat", kDriveTypeRemovable, "STICK"}};
        });
        drives.fillTable();
        const QAbstractItemModel* m = w->panes().driveTableView->model();
        const int column = GridView::columnOfPosition(kDriveLabelPosition);
        QCOMPARE(m->data(m->index(0, column)).toString(), noLabel);
        QCOMPARE(m->data(m->index(1, column)).toString(), QStringLiteral("STICK"));
    }

    // F2 opens an editor in the row that has the focus and a name that says what it does.
    void renameEditorIsNamedAndFocused_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("German") << 7;
        QTest::newRow("English") << 9;
    }
    void renameEditorIsNamedAndFocused() {
        QFETCH(int, language);
        const bool de = language == 7;
        TempTree t;
        t.writeFile("a/f.txt", 10);
        t.writeFile("top.txt", 10); // the file list shows the scanned folder
        auto w = window(language);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->handOver({t.root()});
        QTRY_VERIFY(!w->isBusy());
        GridView* tree = w->panes().treeView;
        const QModelIndex a = tree->model()->index(0, 0, tree->model()->index(0, 0));
        tree->selectOnly(a);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor && editor != tree && tree->isAncestorOf(editor));
        QAccessibleInterface* e = accessible(editor);
        QCOMPARE(e->text(QAccessible::Name),
                 de ? QStringLiteral("Ordner umbenennen") : QStringLiteral("Rename folder"));
        QCOMPARE(e->role(), QAccessible::EditableText);
        QVERIFY(e->state().focused);
        QCOMPARE(accessible(w.get())->focusChild()->object(), editor);
        QTest::keyClick(editor, Qt::Key_Escape);

        GridView* files = w->panes().fileListView;
        QTRY_VERIFY(files->model()->rowCount() > 0);
        files->selectOnly(files->model()->index(0, 0));
        files->setFocus();
        QTest::keyClick(files, Qt::Key_F2);
        QWidget* fileEditor = QApplication::focusWidget();
        QVERIFY(fileEditor && files->isAncestorOf(fileEditor));
        QCOMPARE(nameOf(fileEditor), de ? QStringLiteral("Datei umbenennen") : QStringLiteral("Rename file"));
        QTest::keyClick(fileEditor, Qt::Key_Escape);
    }

    // The boxes and buttons without a caption of their own, and the grids, are named from the
    // catalogues; no control that takes the focus is left without a name.
    void controlsWithoutCaptionHaveNamesFromTheCatalogues_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("German") << 7;
        QTest::newRow("English") << 9;
    }
    void controlsWithoutCaptionHaveNamesFromTheCatalogues() {
        QFETCH(int, language);
        const bool de = language == 7;
        auto w = window(language);
        QCOMPARE(currentLanguage(), language);
        const WindowBars& b = w->bars();
        auto edit = [](CommandBars* set, int id) -> QObject* {
            CommandControl* c = set->findControl(id);
            return c ? c->editWidget() : nullptr;
        };
        const int listSearch = cmdId(ListCommand::SearchText);
        MediaViewer* media = w->preview()->ensurePlayer();
        const struct {
            const char* what;
            QObject* object;
            QString name;
        } cases[] = {
            {"folder search", edit(b.treeBar, cmdId(TreeCommand::SearchText)),
             de ? "Ordner suchen" : "Search folders"},
            {"file list search", edit(b.fileListBar, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"largest files search", edit(b.largestFilesBar, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"hard links search", edit(b.hardlinkBar, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"links search", edit(b.junctionBar, listSearch), de ? "In der Liste suchen" : "Search the list"},
            {"count box", edit(b.largestFilesBar, 322),
             de ? "Anzahl der größten Dateien" : "Number of largest files"},
            {"folder box", w->findChild<QComboBox*>(QStringLiteral("cboOrdner")),
             de ? "Ordner zum Einlesen" : "Folder to scan"},
            {"folder tree", w->panes().treeView, de ? "Ordner" : "Folders"},
            {"largest files", w->panes().largestFilesView, de ? "Größten Dateien" : "Largest files"},
            {"text preview", w->preview()->textViewer(), de ? "Vorschau der Datei" : "File preview"},
            {"play button", media ? media->findChild<QToolButton*>() : nullptr,
             de ? "Wiedergabe starten oder anhalten" : "Start or pause playback"},
        };
        for (const auto& c : cases) {
            if (!c.object && QByteArray(c.what) == "play button") {
                qInfo("no media back end: the play button is not made");
                continue;
            }
            QVERIFY2(c.object, c.what);
            QCOMPARE(nameOf(c.object), c.name);
        }

        for (QWidget* widget : w->findChildren<QWidget*>()) {
            if (widget->focusPolicy() == Qt::NoFocus) continue;
            const QString cls = QString::fromLatin1(widget->metaObject()->className());
            if (cls.startsWith(QLatin1String("QComboBox"))) continue; // the box's own drop-down list
            const QByteArray what = (cls + QLatin1Char(' ') + widget->objectName()).toUtf8();
            QVERIFY2(!nameOf(widget).isEmpty(), what.constData());
        }
    }

    // The window reads as a frame named by its title; the drive table's columns of one title
    // ("Frei", "Belegt": a size and a percent each) have names that tell them apart; nothing in
    // the status bar reads as unnamed or empty (an empty panel is not there for a screen reader).
    void windowColumnsAndStatusBarSayWhatTheyAre() {
        auto w = window(7);
        QAccessibleInterface* frame = accessible(w.get());
        QCOMPARE(frame->role(), QAccessible::Window);
        QVERIFY(!w->windowTitle().isEmpty());
        QCOMPARE(frame->text(QAccessible::Name), w->windowTitle());

        QAccessibleInterface* table = accessible(w->panes().driveTableView);
        QStringList heads;
        for (int i = 0; i < table->childCount(); ++i)
            if (QAccessibleInterface* c = table->child(i); c && c->role() == QAccessible::ColumnHeader)
                heads << c->text(QAccessible::Name);
        for (const char* name : {"Freier Platz", "Freier Platz in Prozent", "Belegter Platz",
                                 "Belegter Platz in Prozent", "Gesamt", "Laufwerk"})
            QVERIFY2(heads.contains(QString::fromUtf8(name)), qPrintable(heads.join(", ")));
        QCOMPARE(QSet<QString>(heads.begin(), heads.end()).size(), heads.size());

        w->statusPanels()->setPanel2Text(QString());
        std::function<void(QAccessibleInterface*)> check = [&](QAccessibleInterface* at) {
            for (int i = 0; i < at->childCount(); ++i) {
                QAccessibleInterface* c = at->child(i);
                if (!c || c->state().invisible) continue;
                const QString what = QString("%1 (role %2)")
                                         .arg(c->object() ? c->object()->objectName() : "?")
                                         .arg(int(c->role()));
                QVERIFY2(!c->text(QAccessible::Name).isEmpty(), qPrintable("unnamed: " + what));
                // A filler and an unknown object to a screen reader.
                QVERIFY2(c->role() != QAccessible::Client && c->role() != QAccessible::Grip,
                         qPrintable("unknown: " + what));
                check(c);
            }
        };
        check(accessible(w->findChild<QStatusBar*>()));
    }

    // Each status panel is a text named by its whole text (also where it is shortened on screen),
    // following every change.
    void statusPanelsReadTheirText() {
        auto w = window(7);
        StatusPanels& panels = *w->statusPanels();
        for (int n : {1, 2}) {
            ElidedLabel* panel = panels.panel(n);
            QAccessibleInterface* a = accessible(panel);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::StaticText);
            const QString texts[] = {
                QStringLiteral("OK."), QStringLiteral("3 Datei(en) mit insgesamt 0.01 MB"),
                QStringLiteral("/very/long/") + QString(400, QLatin1Char('x')) + QStringLiteral("/end"),
                QString()};
            for (const QString& t : texts) {
                n == 1 ? panels.setPanel1Text(t) : panels.setPanel2Text(t);
                QCOMPARE(a->text(QAccessible::Name), t);
            }
        }
        std::set<QObject*> seen;
        reachable(accessible(w.get()), seen);
        QVERIFY(seen.count(panels.panel(1)));
        QVERIFY(seen.count(panels.panel(2)));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
