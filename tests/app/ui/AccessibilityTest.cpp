// What assistive technology sees of the main window, asked through Qt's accessibility interface as
// a screen reader asks: every bar is a tool bar named by its caption, every text box, picture-only
// button and grid has a name from the catalogues (in German and in English), and the status panels
// are texts named by what they show, following every change.
#include "app/ui/ElidedLabel.h"
#include "app/ui/MainWindow.h"
#include "app/ui/StatusPanels.h"
#include "app/ui/preview/PreviewController.h"
#include "app/ui/preview/PreviewModules.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "grid/ui/GridView.h"
#include "support/FixedDrives.h"
#include "support/SourceFolder.h"
#include "support/TempTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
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
    std::unique_ptr<frmMain> window(int language) {
        if (!ProfileSaveItem("Allgemein", "Lang", std::to_string(language), INIFile()))
            qWarning("no settings");
        LanguageSetup setup;
        setup.catalogueFolder = programCatalogueFolder();
        setup.arguments = std::vector<std::string>{};
        Init_Sprache("", "", false, setup);
        frmMain::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        auto w = std::make_unique<frmMain>(s);
        w->resize(1200, 800);
        w->show();
        if (!QTest::qWaitForWindowExposed(w.get())) qWarning("window not exposed");
        return w;
    }

private slots:
    void init() { m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder); }
    void cleanup() {
        m_data.reset();
        FreeLanguageDll();
    }

    // Every bar of every set is a tool bar named by its caption (the main bar, which has none, by a
    // name of its own); the shown ones are reached from the window, and a new caption is the new
    // name.
    void barsAreToolBarsNamedByTheirCaption() {
        auto w = window(7);
        std::set<QObject*> seen;
        reachable(accessible(w.get()), seen);
        int bars = 0;
        for (CommandBars* set : w->bars().all()) {
            for (int i = 1; i <= set->barCount(); ++i) {
                FlowToolBar* shown = set->bar(i)->toolBar();
                QVERIFY(shown);
                const QByteArray where = set->objectName().toUtf8() + " bar " + QByteArray::number(i);
                QAccessibleInterface* a = accessible(shown);
                QVERIFY2(a, where.constData());
                QVERIFY2(a->role() == QAccessible::ToolBar, where.constData());
                const QString caption = set->bar(i)->title();
                const QString want =
                    set == w->bars().cbrMain && i == 1 ? QStringLiteral("Hauptleiste") : caption;
                QVERIFY2(!want.isEmpty(), where.constData());
                QCOMPARE(a->text(QAccessible::Name), want);
                if (shown->isVisible()) QVERIFY2(seen.count(shown), where.constData());
                ++bars;
            }
        }
        QVERIFY(bars >= 13);
        CommandBar* drives = w->bars().cbrDrives->bar(2);
        QCOMPARE(nameOf(drives->toolBar()), QStringLiteral("Drives"));
        drives->setTitle(QStringLiteral("Renamed"));
        QCOMPARE(nameOf(drives->toolBar()), QStringLiteral("Renamed"));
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
        QCOMPARE(LanguageId(), language);
        const WindowBars& b = w->bars();
        auto edit = [](CommandBars* set, int id) -> QObject* {
            CommandControl* c = set->findControl(id);
            return c ? c->editWidget() : nullptr;
        };
        const int listSearch = cmdId(ListCommand::cmdSuchtext);
        MediaViewer* media = w->preview()->ensurePlayer();
        const struct {
            const char* what;
            QObject* object;
            QString name;
        } cases[] = {
            {"folder search", edit(b.cbrReport, cmdId(ReportCommand::cmdSuchtext)),
             de ? "Ordner suchen" : "Search folders"},
            {"file list search", edit(b.cbrFiles, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"largest files search", edit(b.cbrTOP, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"hard links search", edit(b.cbrHardlinks, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"links search", edit(b.cbrJunctions, listSearch),
             de ? "In der Liste suchen" : "Search the list"},
            {"count box", edit(b.cbrTOP, 322), de ? "Anzahl der größten Dateien" : "Number of largest files"},
            {"folder box", w->findChild<QComboBox*>(QStringLiteral("cboOrdner")),
             de ? "Ordner zum Einlesen" : "Folder to scan"},
            {"folder tree", w->panes().tvwPL, de ? "Ordner" : "Folders"},
            {"largest files", w->panes().lvwTOP, de ? "Größten Dateien" : "Largest files"},
            {"text preview", w->preview()->rtfVorschau(), de ? "Vorschau der Datei" : "File preview"},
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
