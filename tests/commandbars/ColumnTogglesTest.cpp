// The column toggles of the tree's and the three file lists' bars as a user meets them, in German
// and in English: the button a user finds by its caption hides exactly the column that caption
// names, and shows it again; every column but the row text (and the tree's size) has one. Their
// ids lie in a block of their own for each pane, apart from every other command.
#include "app/ui/MainWindow.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/settings/Translation.h"
#include "grid/ui/GridView.h"
#include "support/ColumnToggleTitles.h"
#include "support/FixedDrives.h"
#include "support/StartLanguage.h"
#include "support/TempTree.h"

#include <QTest>

#include <map>
#include <set>

namespace {

// The one control of a bar set with this caption (nullptr: none, or several).
CommandControl* byCaption(CommandBars* set, const QString& caption) {
    CommandControl* found = nullptr;
    for (CommandControl* c : set->allControls())
        if (c->caption() == caption) {
            if (found) return nullptr;
            found = c;
        }
    return found;
}

QStringList titles(const GridView* view, bool hidden) {
    QStringList out;
    for (int column = 0; column < view->model()->columnCount(); ++column)
        if (view->isColumnHidden(column) == hidden)
            out << view->model()->headerData(column, Qt::Horizontal).toString();
    return out;
}

} // namespace

class ColumnTogglesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;

    // The window in a language (7 German, 9 English).
    std::unique_ptr<MainWindow> window(int language) {
        if (!startLanguage(language)) qWarning("language %d not started", language);
        MainWindow::Setup s;
        s.drives = rootDriveOnly;
        s.portable = true;
        return std::make_unique<MainWindow>(s);
    }

private slots:
    void init() { m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder); }
    void cleanup() {
        m_data.reset();
        unloadCatalogue();
    }

    void eachToggleHidesTheColumnItsCaptionNames_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("German") << 7;
        QTest::newRow("English") << 9;
    }
    void eachToggleHidesTheColumnItsCaptionNames() {
        QFETCH(int, language);
        auto w = window(language);
        QCOMPARE(currentLanguage(), language);
        for (const PaneToggleTitles& pane : kColumnToggleTitles) {
            CommandBars* bar = w->bars().of(pane.pane);
            const GridView* view = w->panes().grid(pane.pane);
            const QByteArray where = bar->objectName().toLatin1();
            for (const auto& [caption, title] : language == 7 ? pane.german : pane.english) {
                const QByteArray what = where + " " + caption.toUtf8();
                CommandControl* toggle = byCaption(bar, caption);
                QVERIFY2(toggle, what);
                QVERIFY2(toggle->isChecked() && titles(view, true).isEmpty(), what);
                toggle->execute();
                QVERIFY2(!toggle->isChecked(), what);
                QCOMPARE(titles(view, true), QStringList{title});
                toggle->execute();
                QVERIFY2(toggle->isChecked() && titles(view, true).isEmpty(), what);
            }
            // With every toggle pressed only the columns no toggle hides stay.
            for (const auto& [caption, title] : language == 7 ? pane.german : pane.english)
                byCaption(bar, caption)->execute();
            for (const QString& shown : titles(view, false))
                QVERIFY2(pane.alwaysShown.contains(shown), where + " " + shown.toUtf8());
        }
    }

    // Every command of every bar set has an id of its own within its set, below the toggles'
    // blocks; each pane's toggles lie in its own block.
    void columnTogglesHaveABlockOfTheirOwn() {
        auto w = window(7);
        std::map<Pane, std::pair<int, int>> blocks; // the lowest and highest toggle id of each pane
        for (CommandBars* set : w->bars().all()) {
            const PaneToggleTitles* pane = nullptr;
            for (const PaneToggleTitles& p : kColumnToggleTitles)
                if (w->bars().of(p.pane) == set) pane = &p;
            std::set<QString> toggleCaptions;
            if (pane)
                for (const auto& [caption, title] : pane->german)
                    toggleCaptions.insert(caption);
            std::set<int> ids;
            for (const CommandControl* c : set->allControls()) {
                const QByteArray what = set->objectName().toLatin1() + " " + c->caption().toUtf8();
                if (c->id() != 0) QVERIFY2(ids.insert(c->id()).second, what); // the headings are 0
                if (!toggleCaptions.count(c->caption())) {
                    QVERIFY2(c->id() < kFirstColumnToggleId, what);
                    continue;
                }
                auto [block, added] = blocks.try_emplace(pane->pane, c->id(), c->id());
                block->second.first = std::min(block->second.first, c->id());
                block->second.second = std::max(block->second.second, c->id());
            }
        }
        QCOMPARE(blocks.size(), std::size(kColumnToggleTitles));
        for (const auto& [pane, range] : blocks) {
            const int first = columnToggleId(pane, 0);
            QVERIFY(range.first > first && range.second < first + kColumnToggleBlockSize);
            for (const auto& [other, otherRange] : blocks)
                if (other != pane)
                    QVERIFY(otherRange.second < first || otherRange.first >= first + kColumnToggleBlockSize);
        }
    }
};

QTEST_MAIN(ColumnTogglesTest)
#include "ColumnTogglesTest.moc"
