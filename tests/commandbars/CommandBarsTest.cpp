// The command-bar layer: what addConfiguredControl sets up, lookup by id across bars and popups of one set,
// marks that only the handlers turn, edit-box notifications, separators, icon size and captions,
// docked height, and the bar layout file.
#include "commandbars/CommandBars.h"
#include "commandbars/AddControl.h"
#include "commandbars/CommandBar.h"
#include "commandbars/CommandBarsLayout.h"
#include "commandbars/CommandControl.h"
#include "commandbars/FlowToolBar.h"
#include "foundation/errors/ErrorReport.h"
#include "foundation/report/Reporting.h"
#include "support/SmallTmpfs.h"
#include "support/TempTree.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// addConfiguredControl with the fixed arguments of the bar builders, varying only what a case needs.
CommandControl* add(CommandBar* bar, CommandControlType type, int id, const std::string& caption = "c",
                    int icon = kNoIcon, bool group = false, const std::string& tip = "", bool enabled = true,
                    bool checked = false) {
    // The call writes the bound key code back into the shortcut text (see
    // shortcutBindsItsKeyCode), so flags and shortcut are locals that can be written to; an empty
    // shortcut binds no key.
    int flags = 0;
    std::string shortcut;
    // Fixed arguments: category "Controls" and captionAsTip true, so an empty tip shows the
    // caption, as addControlSetsUpTheControl checks.
    return addConfiguredControl(bar, int(type), id, caption, icon, group, tip, 0, "Controls", true, flags,
                                shortcut, enabled, checked);
}

// The image list ignores the id and returns the same 16x16 red icon for every id. So any id other
// than kNoIcon or -1 ends up as a non-null icon on the action.
QIcon anyIcon(int) {
    QPixmap pm(16, 16);
    pm.fill(Qt::red);
    return QIcon(pm);
}

// Binary mode writes the bytes as given, so the embedded NULs of the "binary" layout case reach
// the file unchanged.
void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// A set with a heading bar, a command bar and a third bar, as the pane sets have (plus one more
// so rows and order can change).
struct ThreeBars {
    // The set's name is the section name in the layout file, as the hand-written "[cbrTest]" text
    // in missingOrForeignLayoutLeavesBarsAsBuilt shows.
    CommandBars set{QStringLiteral("cbrTest")};
    // The tests treat the active menu bar as bar(1) and the two added bars as bar(2) and bar(3),
    // in the order they are added here.
    ThreeBars() {
        add(set.activeMenuBar(), CommandControlType::Label, 0, "HEADING");
        add(set.addBar(QStringLiteral("Commands")), CommandControlType::Button, 1, "One", 5);
        add(set.addBar(QStringLiteral("More")), CommandControlType::Button, 2, "Two", 6);
    }
};

// Keeps the reports instead of printing them.
struct RecordingSink : ErrorSink {
    // Reports stay here for the whole run, in the order they arrive.
    std::vector<std::string> reports;
    void showReport(const std::string& report) override { reports.push_back(report); }
};

} // namespace

// Qt Test runs the private slots in order on one object, so m_folder and m_sink are shared by
// every case.
class CommandBarsTest : public QObject {
    Q_OBJECT
    TempTree m_folder{TempTree::ProgramDataFolder}; // error.log and debug.log of the cases that report
    RecordingSink m_sink;

private slots:
    // The sink is installed once, before any case, so every report in the run lands in m_sink
    // instead of being shown.
    void initTestCase() { setErrorSink(&m_sink); }
    // This resets the global sink before m_sink is destroyed along with this object.
    void cleanupTestCase() { setErrorSink(nullptr); }

    void addControlSetsUpTheControl() {
        // Members a case does not name keep these defaults. Designated initializers must follow
        // the declaration order, which is why .captionAsTip comes after .tip.
        struct Case {
            const char* name;
            std::string caption, tip;
            // When true, an empty tip falls back to the caption; when false, it stays empty.
            bool captionAsTip = true;
            int icon;
            bool group = false, enabled = true, checked = false;
            // The expected text for both the tooltip and the description.
            const char* wantTip;
            int wantIcon;
        } cases[] = {
            {.name = "tip given",
             .caption = "Start",
             .tip = "Quelle einlesen",
             .icon = 1,
             .wantTip = "Quelle einlesen",
             .wantIcon = 1},
            {.name = "empty tip shows caption",
             .caption = "Start",
             .tip = "",
             .icon = 1,
             .wantTip = "Start",
             .wantIcon = 1},
            {.name = "empty tip stays empty",
             .caption = "Start",
             .tip = "",
             .captionAsTip = false,
             .icon = 1,
             .wantTip = "",
             .wantIcon = 1},
            {.name = "9999 is kept as no picture",
             .caption = "Stop",
             .tip = "x",
             .icon = kNoIcon,
             .group = true,
             .enabled = false,
             .wantTip = "x",
             .wantIcon = kNoIcon},
            {.name = "-1 leaves the icon unset",
             .caption = "Neu",
             .tip = "x",
             .icon = -1,
             .checked = true,
             .wantTip = "x",
             .wantIcon = -1},
        };
        // Each case gets a fresh set, so reusing id 7 in every case never clashes, and the empty
        // key binding list belongs to that case alone.
        for (const Case& c : cases) {
            CommandBars set(QStringLiteral("cbr"));
            // The image list is attached before the add, so icon 1 already resolves through
            // anyIcon when the control is created.
            set.attachImageList(&anyIcon);
            int flags = 0;
            std::string shortcut;
            // This calls addConfiguredControl directly rather than add(), because captionAsTip
            // varies from case to case.
            CommandControl* control = addConfiguredControl(
                set.activeMenuBar(), int(CommandControlType::Button), 7, c.caption, c.icon, c.group, c.tip, 0,
                "Controls", c.captionAsTip, flags, shortcut, c.enabled, c.checked);
            QVERIFY2(control, c.name);
            QCOMPARE(control->toolTip(), QString::fromUtf8(c.wantTip));
            QCOMPARE(control->description(), QString::fromUtf8(c.wantTip));
            QCOMPARE(control->iconId(), c.wantIcon);
            // Only the two no-icon values leave the action's icon null; icon 1 draws anyIcon's
            // pixmap.
            QCOMPARE(control->action()->icon().isNull(), c.wantIcon == kNoIcon || c.wantIcon == -1);
            QCOMPARE(control->beginGroup(), c.group);
            QCOMPARE(control->isEnabled(), c.enabled);
            // For enabled and checked, the control's own state and its QAction's state must agree.
            QCOMPARE(control->action()->isEnabled(), c.enabled);
            QCOMPARE(control->isChecked(), c.checked);
            QCOMPARE(control->action()->isChecked(), c.checked);
            QCOMPARE(control->category(), QStringLiteral("Controls"));
            // An empty shortcut text adds no key binding.
            QVERIFY(set.keyBindings().empty());
        }
    }

    // Each case gives a shortcut text and modifier flags, and the key code the binding must get.
    // "F13" and "F0" expect the same code as "f5", so only F1 to F12 count as F-key names.
    void shortcutBindsItsKeyCode() {
        struct Case {
            const char* shortcut;
            int flags;
            int code;
        } cases[] = {
            {"F5", 0, 116}, {"F1", 8, 112}, {"F12", 4, 123}, {"f5", 0, 70}, // "f5" is no F-key text
            {"x", 0, 88},   {"F13", 0, 70}, {"F0", 0, 70},   {"ä", 0, 196},
        };
        // One set serves every case, so bindings pile up, one per case. ++id gives each one an id
        // of its own, starting at 11.
        CommandBars set(QStringLiteral("cbr"));
        int id = 10;
        for (const Case& c : cases) {
            int flags = c.flags;
            std::string shortcut = c.shortcut;
            QVERIFY(addConfiguredControl(set.activeMenuBar(), 1, ++id, "c", kNoIcon, false, "", 0, "Controls",
                                         true, flags, shortcut, true, false));
            QCOMPARE(shortcut, std::to_string(c.code)); // the caller's text now holds the code
            // back() is the binding just added, since each call appends one.
            const KeyBinding& b = set.keyBindings().back();
            QCOMPARE(b.keyCode, c.code);
            QCOMPARE(b.modifierFlags, c.flags);
            QCOMPARE(b.id, id);
        }
        // One binding per case; none was dropped or merged.
        QCOMPARE(set.keyBindings().size(), std::size(cases));
    }

    void boundKeyRunsItsEnabledControl() {
        CommandBars set(QStringLiteral("cbr"));
        int flags = 0;
        std::string shortcut = "F5";
        CommandControl* c = addConfiguredControl(set.activeMenuBar(), 1, 4, "Aktualisieren", kNoIcon, false,
                                                 "", 0, "Controls", true, flags, shortcut, true, false);
        // The key reaches the set only once it is the active window. The wait blocks until then,
        // so the first click is not lost.
        set.show();
        set.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&set));
        QSignalSpy spy(&set, &CommandBars::execute);
        QTest::keyClick(&set, Qt::Key_F5);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<CommandControl*>(), c);
        // Disabling keeps the binding but stops it from running: the count stays at 1 after the
        // second F5.
        c->setEnabled(false);
        QTest::keyClick(&set, Qt::Key_F5);
        QCOMPARE(spy.count(), 1);
    }

    void failedAddIsReportedAndGivesNothing() {
        CommandBars set(QStringLiteral("cbr"));
        // The error count is read before the adds, so errors from earlier cases do not matter.
        const int before = errorCount();
        QCOMPARE(add(set.activeMenuBar(), CommandControlType(2), 1), nullptr); // 2 is no control type
        // A null bar is refused too, and reported as well.
        QCOMPARE(add(nullptr, CommandControlType::Button, 1), nullptr);
        QCOMPARE(errorCount(), before + 2);
        // Neither failed call left a control on the bar.
        QCOMPARE(set.activeMenuBar()->count(), 0);
        // m_sink collects for the whole run, so this exact count of 2 holds only while no earlier
        // case reports anything.
        QCOMPARE(m_sink.reports.size(), size_t(2));
        QVERIFY(m_sink.reports[0].find("AddControl") != std::string::npos);
        QVERIFY(m_sink.reports[0].find("modGlobalFunctions") != std::string::npos);
    }

    void findSearchesEveryBarAndPopupOfItsSetOnly() {
        CommandBars a(QStringLiteral("a")), b(QStringLiteral("b"));
        // A SplitButtonPopup has a popup bar, which add() can target like any other bar. The
        // nested split button below gives a popup two levels deep.
        CommandControl* start = add(a.activeMenuBar(), CommandControlType::SplitButtonPopup, 2, "Start");
        CommandControl* inPopup = add(start->popup(), CommandControlType::CheckBox, 60, "Option");
        CommandControl* nested = add(start->popup(), CommandControlType::SplitButtonPopup, 61, "More");
        CommandControl* deep = add(nested->popup(), CommandControlType::Button, 77, "Deep");
        // Id 328 appears here, in the first bar's popup, and again on bar 2. The {328, popupFirst}
        // case requires that a bar's popups are searched before the next bar.
        CommandControl* popupFirst = add(start->popup(), CommandControlType::Button, 328, "in popup");
        CommandBar* second = a.addBar(QStringLiteral("Commands"));
        CommandControl* onBar2 = add(second, CommandControlType::Button, 5, "Five");
        add(second, CommandControlType::Button, 328, "on bar 2");
        CommandBar* context = a.addContextMenu(100, QStringLiteral("Contextmenu"));
        CommandControl* inContext = add(context, CommandControlType::Button, 101, "Delete");
        // b's own 328 shows that each set searches only its own bars.
        CommandControl* bFont = add(b.activeMenuBar(), CommandControlType::Button, 328, "font of b");

        const struct {
            int id;
            CommandControl* want;
        } cases[] = {{2, start},       {60, inPopup},     {77, deep},    {5, onBar2},
                     {101, inContext}, {328, popupFirst}, {999, nullptr}};
        // Id 999 exists nowhere in a, so the lookup yields nullptr.
        for (const auto& c : cases)
            QCOMPARE(a.findControl(c.id), c.want);
        QCOMPARE(b.findControl(328), bFont);
        QCOMPARE(b.findControl(60), nullptr);
        QCOMPARE(a.contextMenu(100), context);
        // The count takes in every control of a: 3 in the first popup, 1 in the nested one, the
        // split button, 2 on bar 2 and 1 in the context menu, 8 in all.
        QCOMPARE(a.allControls().size(), size_t(8));

        // A click on b's 328 reaches b's handler only.
        QSignalSpy spyA(&a, &CommandBars::execute), spyB(&b, &CommandBars::execute);
        // A triggered action signals only the set that owns it.
        bFont->action()->trigger();
        QCOMPARE(spyA.count(), 0);
        QCOMPARE(spyB.count(), 1);
        // A control in a context menu signals its set like a bar control does.
        inContext->action()->trigger();
        QCOMPARE(spyA.count(), 1);
        QCOMPARE(spyA.at(0).at(0).value<CommandControl*>(), inContext);
    }

    void qtNeverTurnsAMark() {
        CommandBars set(QStringLiteral("cbr"));
        CommandBar* bar = set.activeMenuBar();
        // "view" is created checked, and "box" below as well; "plain" and "entry" start unchecked.
        CommandControl* view =
            add(bar, CommandControlType::Button, 33, "Ordnerliste", kNoIcon, false, "", true, true);
        CommandControl* plain = add(bar, CommandControlType::Button, 21, "Laufwerke");
        CommandControl* box =
            add(bar, CommandControlType::CheckBox, 9, "Box", kNoIcon, false, "", true, true);
        CommandControl* start = add(bar, CommandControlType::SplitButtonPopup, 2, "Start");
        CommandControl* entry = add(start->popup(), CommandControlType::CheckBox, 60, "Option");
        set.show();

        QSignalSpy spy(&set, &CommandBars::execute);
        // The widget the tool bar made for a control's action; clicks go to it, as a user's would.
        auto button = [&](CommandControl* c) { return bar->toolBar()->widgetForAction(c->action()); };
        QTest::mouseClick(button(view), Qt::LeftButton);
        QTest::mouseClick(button(plain), Qt::LeftButton);
        // The click lands near the check box's top-left corner, inside the widget.
        QTest::mouseClick(box->checkBoxWidget(), Qt::LeftButton, {}, QPoint(4, 4));
        entry->action()->trigger(); // as a click in the open drop-down does
        // Four clicks give four executes, including the one for the unchecked plain button at
        // index 1.
        QCOMPARE(spy.count(), 4);
        QCOMPARE(spy.at(0).at(0).value<CommandControl*>(), view);
        QCOMPARE(spy.at(2).at(0).value<CommandControl*>(), box);
        QCOMPARE(spy.at(3).at(0).value<CommandControl*>(), entry);
        // Every mark is as the program left it, in the model and on screen.
        QVERIFY(view->isChecked() && view->action()->isChecked());
        QVERIFY(qobject_cast<QToolButton*>(button(view))->isChecked());
        QVERIFY(!plain->isChecked() && !plain->action()->isChecked());
        QVERIFY(box->isChecked() && box->checkBoxWidget()->isChecked());
        QVERIFY(!entry->isChecked() && !entry->action()->isChecked());

        // The handler turns a mark; the screen follows.
        view->setChecked(false);
        QVERIFY(!qobject_cast<QToolButton*>(button(view))->isChecked());
        entry->setChecked(true);
        QVERIFY(entry->action()->isChecked());
    }

    void editBoxNotifiesEditsAndExecutesOnEnter() {
        CommandBars set(QStringLiteral("cbr"));
        CommandControl* edit = add(set.activeMenuBar(), CommandControlType::Edit, 307, "");
        // setWidth sizes the line edit itself.
        edit->setWidth(100);
        QCOMPARE(edit->editWidget()->width(), 100);
        set.show();
        QSignalSpy notify(&set, &CommandBars::controlNotify), run(&set, &CommandBars::execute);

        // Text set from code raises no notification; only edits typed by the user do.
        edit->setText(QStringLiteral("set in code"));
        QCOMPARE(notify.count(), 0);
        // clear() is a change from code too, so the two notifications counted below come one from
        // each typed key.
        edit->editWidget()->clear();
        QTest::keyClicks(edit->editWidget(), QStringLiteral("ab"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        QCOMPARE(notify.count(), 2);
        // The second argument of controlNotify carries the kind of notification.
        QCOMPARE(notify.at(0).at(1).toInt(), int(kNotifyChange));
        QCOMPARE(run.count(), 0);
        // Return runs the control through execute, once.
        QTest::keyClick(edit->editWidget(), Qt::Key_Return);
        QCOMPARE(run.count(), 1);
        QCOMPARE(run.at(0).at(0).value<CommandControl*>(), edit);

        // The spy is emptied so the focus notifications are counted on their own.
        notify.clear();
        // Sending the focus events directly needs no real focus change. Each one gives exactly one
        // notification, in order: focus in, then focus out.
        QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
        QCoreApplication::sendEvent(edit->editWidget(), &in);
        QCoreApplication::sendEvent(edit->editWidget(), &out);
        QCOMPARE(notify.count(), 2);
        QCOMPARE(notify.at(0).at(1).toInt(), int(kNotifySetFocus));
        QCOMPARE(notify.at(1).at(1).toInt(), int(kNotifyKillFocus));

        // Digits-only filters typed keys. Starting from "12", the "x" is dropped and the "3" is
        // appended, giving "123".
        edit->setDigitsOnly(true);
        edit->setText(QStringLiteral("12"));
        QTest::keyClicks(edit->editWidget(), QStringLiteral("x3"));
        QCOMPARE(edit->text(), QStringLiteral("123"));
    }

    void groupStartsShowSeparatorsOnlyAfterAShownControl() {
        CommandBars set(QStringLiteral("cbr"));
        CommandBar* bar = set.activeMenuBar();
        CommandControl* first = add(bar, CommandControlType::Button, 1, "a", kNoIcon, true);
        CommandControl* second = add(bar, CommandControlType::Button, 2, "b", kNoIcon, true);
        // A control shows a separator when the action just before it in the tool bar is a visible
        // separator. at > 0 rules out the first action, which has nothing before it.
        auto separatorShown = [&](CommandControl* c) {
            const QList<QAction*> actions = bar->toolBar()->actions();
            const qsizetype at = actions.indexOf(c->action());
            return at > 0 && actions[at - 1]->isSeparator() && actions[at - 1]->isVisible();
        };
        // first starts a group, but nothing shown comes before it, so its separator stays hidden.
        QVERIFY(!separatorShown(first));
        QVERIFY(separatorShown(second));
        first->setVisible(false);
        // With first hidden, nothing shown is left before second, so its separator hides too.
        QVERIFY(!separatorShown(second));
        first->setVisible(true);
        second->setBeginGroup(false);
        // Once second no longer begins a group, it has no visible separator.
        QVERIFY(!separatorShown(second));
    }

    void iconSizeCaptionsAndDockedHeight() {
        ThreeBars t;
        t.set.attachImageList(&anyIcon);
        CommandBar* commands = t.set.bar(2);
        CommandBar* more = t.set.bar(3);
        // The baseline height at the default icon size. Going back to 16x16 later must restore it
        // exactly.
        const int small = t.set.dockedHeight();
        QVERIFY(small > 0);

        t.set.setIconSize(32, 32);
        QCOMPARE(commands->toolBar()->iconSize(), QSize(32, 32));
        QVERIFY(t.set.dockedHeight() > small);
        t.set.setIconSize(16, 16);
        QCOMPARE(t.set.dockedHeight(), small);

        // A bar's own setting changes only that bar; the set-wide call sets every bar.
        commands->setTextBelowIcons(true);
        QCOMPARE(commands->toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(more->toolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
        t.set.setTextBelowIcons(false);
        QCOMPARE(commands->toolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);

        // Bars that share a row count once; a hidden bar adds nothing.
        const int rowOf2 = commands->toolBar()->sizeHint().height();
        const int rowOf3 = more->toolBar()->sizeHint().height();
        QSignalSpy resized(&t.set, &CommandBars::resized);
        // Hiding a bar emits resized and takes its row out of the docked height, so the height
        // becomes small minus rowOf3.
        more->setVisible(false);
        QVERIFY(resized.count() >= 1);
        QCOMPARE(t.set.dockedHeight(), small - rowOf3);
        more->setVisible(true);
        // Position 1 on commands' row puts "More" beside "Commands"; recalcLayout applies the
        // move. A shared row counts once, at the taller bar's height. For example, rows of 30 and
        // 26 lower the height by 26.
        more->setPlacement(commands->row(), 1);
        t.set.recalcLayout();
        QCOMPARE(more->row(), commands->row());
        QCOMPARE(t.set.dockedHeight(), small - std::min(rowOf2, rowOf3));
    }

    // A bar narrower than its controls wraps them onto further lines: every control stays whole
    // inside the bar, a separator never starts or ends a line, and the set is as high as the lines.
    void narrowBarsWrapTheirControls() {
        CommandBars set(QStringLiteral("cbr"));
        set.attachImageList(&anyIcon);
        CommandBar* bar = set.activeMenuBar();
        // Twelve buttons; ids 1, 4, 7 and 10 begin groups (id % 3 == 1), so separators sit between
        // them.
        for (int id = 1; id <= 12; ++id)
            add(bar, CommandControlType::Button, id, "c", 5, id % 3 == 1);
        add(bar, CommandControlType::Edit, 20, "", kNoIcon, true)->setWidth(100);
        FlowToolBar* toolBar = bar->toolBar();
        set.show();
        int previousLines = 0;
        // The widths shrink step by step, and the line count may only grow from one width to the
        // next.
        for (int width : {2000, 400, 160, 112}) {
            const QByteArray name = QByteArray::number(width);
            // dockedHeight(width) is the height the set needs at that width, so each resize fits
            // it exactly.
            set.resize(width, set.dockedHeight(width));
            // The resize may take effect later, so QTRY waits for the width.
            QTRY_VERIFY2(set.width() == width, name);
            const int lines = toolBar->lineCount(toolBar->width());
            QVERIFY2(lines >= previousLines, name);
            previousLines = lines;
            // The tool bar is the set's only bar, so the set is exactly as high as the tool bar.
            QCOMPARE(set.dockedHeight(), toolBar->height());
            // Shown widgets by line (a widget whose centre lies within a line's first widget joins
            // that line), left to right.
            std::vector<std::pair<QRect, std::vector<std::pair<int, bool>>>> byLine; // x, is a separator
            for (QAction* a : toolBar->actions()) {
                QWidget* widget = toolBar->widgetForAction(a);
                QVERIFY2(widget, name);
                // A hidden widget is allowed only for a separator, as at a line break.
                if (!widget->isVisible()) {
                    QVERIFY2(a->isSeparator(), name); // only separators step back
                    continue;
                }
                QVERIFY2(toolBar->rect().contains(widget->geometry()), name);
                const QRect g = widget->geometry();
                // A widget joins the line whose first widget's vertical span holds its centre;
                // otherwise it starts a new line. For example, with a first widget spanning y 0 to
                // 23, one centred at 12 joins it, and one centred at 36 starts the next line.
                auto line = std::find_if(byLine.begin(), byLine.end(), [&](const auto& l) {
                    return g.center().y() >= l.first.top() && g.center().y() <= l.first.bottom();
                });
                if (line == byLine.end()) line = byLine.insert(byLine.end(), {g, {}});
                line->second.push_back({g.x(), a->isSeparator()});
            }
            // The lines found on screen must match the tool bar's own count.
            QCOMPARE(int(byLine.size()), lines);
            for (auto& [first, items] : byLine) {
                // Sorting by x puts each line's leftmost item first and its rightmost item last.
                std::sort(items.begin(), items.end());
                QVERIFY2(!items.front().second && !items.back().second, name);
            }
        }
        // By the narrowest width (112) the bar needs at least four lines.
        QVERIFY(previousLines >= 4);
        // lineCount takes any width, not only the current one.
        QCOMPARE(toolBar->lineCount(2000), 1);
    }

    // A bar bounded to fewer lines than its controls need ends its last line with the overflow
    // button; its menu offers exactly the controls that did not fit, as themselves.
    void overflowButtonOffersTheControlsThatDoNotFit() {
        CommandBars set(QStringLiteral("cbr"));
        set.attachImageList(&anyIcon);
        CommandBar* bar = set.activeMenuBar();
        std::vector<CommandControl*> controls;
        // Twelve buttons; ids 1, 5 and 9 begin groups (id % 4 == 1), so the menu below gets
        // separators.
        for (int id = 1; id <= 12; ++id)
            controls.push_back(
                add(bar, CommandControlType::Button, id, "c" + std::to_string(id), 5, id % 4 == 1));
        controls[11]->setChecked(true); // id 12, behind the button below
        CommandControl* split = add(bar, CommandControlType::SplitButtonPopup, 20, "Split", 5, true);
        // The drop-down entry is created checked, so the menu can show it checked.
        CommandControl* entry =
            add(split->popup(), CommandControlType::CheckBox, 21, "Entry", kNoIcon, false, "", true, true);
        controls.push_back(split);
        CommandControl* edit = add(bar, CommandControlType::Edit, 30, "", kNoIcon, true);
        edit->setWidth(100);
        controls.push_back(edit);
        FlowToolBar* toolBar = bar->toolBar();
        // The line limit is set before showing, so the first layout already keeps to two lines.
        set.setLineLimit(2);
        set.show();
        const int width = 160;
        set.resize(width, set.dockedHeight(width));
        QTRY_COMPARE(set.width(), width);
        QCOMPARE(toolBar->lineCount(width), 2);
        // With a second argument of 0 the count goes past 2, so the controls need more lines than
        // the limit allows.
        QVERIFY(toolBar->lineCount(width, 0) > 2);
        QCOMPARE(set.dockedHeight(), toolBar->height());

        // Each control once: whole on the bar, or behind the button, which ends the last line.
        const std::vector<QAction*> overflow = toolBar->overflowActions();
        QVERIFY(!overflow.empty());
        QToolButton* button = toolBar->overflowButton();
        QVERIFY(button->isVisible() && toolBar->rect().contains(button->geometry()));
        // The button sits in the lower half of the tool bar, so it is on the second and last line.
        QVERIFY(button->geometry().bottom() > toolBar->height() / 2); // on the second line
        std::vector<QAction*> behind;
        // Every control is either whole on the bar and clear of the button, or hidden and
        // collected as behind the button.
        for (CommandControl* c : controls) {
            QWidget* w = toolBar->widgetForAction(c->action());
            const bool shown = w && w->isVisible();
            if (shown) {
                QVERIFY(toolBar->rect().contains(w->geometry()));
                QVERIFY(!w->geometry().intersects(button->geometry()));
            } else {
                behind.push_back(c->action());
            }
        }
        QCOMPARE(behind, overflow); // in the bar's order, and the last control is among them
        QCOMPARE(overflow.back(), edit->action());

        // The menu: the same actions with their captions and marks, a separator where a group
        // begins, the split button as a submenu (its command, then its drop-down), the edit box.
        QVERIFY(toolBar->showOverflowMenu());
        QMenu* menu = toolBar->overflowMenu();
        // The menu opens later, so QTRY waits until it is visible.
        QTRY_VERIFY(menu->isVisible());
        std::vector<QAction*> offered;
        int separators = 0;
        QMenu* sub = nullptr;
        // The menu's entries map back to controls: separators are counted, a submenu entry stands
        // for the split button, and every other entry must be the control's own action.
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                ++separators;
            } else if (a->menu()) {
                sub = a->menu();
                offered.push_back(split->action());
            } else {
                offered.push_back(a);
            }
        }
        QCOMPARE(offered, overflow);
        QVERIFY(separators >= 1);
        // While the menu is open, the edit box itself is moved into the menu, not a copy of it.
        QCOMPARE(edit->editWidget()->parentWidget(), menu);
        QVERIFY(sub);
        QCOMPARE(sub->title(), QStringLiteral("Split"));
        // The submenu has three entries: the first runs the split button's own command, and the
        // third is the drop-down's entry, still checked.
        QCOMPARE(sub->actions().size(), 3);
        QCOMPARE(sub->actions().at(2), entry->action());
        QVERIFY(entry->action()->isChecked());

        QSignalSpy executed(&set, &CommandBars::execute);
        sub->actions().at(0)->trigger(); // the split button's own command
        QCOMPARE(executed.count(), 1);
        QCOMPARE(executed.at(0).at(0).value<CommandControl*>(), split);
        // c12 is behind the button, checked, and keeps its caption as the menu text.
        QAction* marked = controls[11]->action();
        QVERIFY(std::find(overflow.begin(), overflow.end(), marked) != overflow.end());
        QVERIFY(marked->isChecked());
        QCOMPARE(marked->text(), QStringLiteral("c12"));
        // A click on its row in the menu runs the control through execute, as a click on the bar
        // would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(marked).center());
        QCOMPARE(executed.count(), 2);
        QCOMPARE(executed.at(1).at(0).value<CommandControl*>(), controls[11]);
        QVERIFY(controls[11]->isChecked()); // the handler turns marks, not the click
        QLineEdit* box = edit->editWidget();
        // Text typed while the box is in the menu must survive the move back to the bar.
        box->setText(QStringLiteral("typed in the menu"));
        menu->hide();
        // The box comes back to its bar, with its text.
        QTRY_COMPARE(box->parentWidget(), toolBar);
        QCOMPARE(toolBar->widgetForAction(edit->action()), box);
        QCOMPARE(edit->text(), QStringLiteral("typed in the menu"));
        // The box is back on the bar but stays hidden while its control is still behind the
        // button.
        QVERIFY(!box->isVisible()); // still behind the button
        // At 2000 wide everything fits: the box shows, the button hides, and nothing is left to
        // overflow.
        set.resize(2000, set.dockedHeight(2000));
        QTRY_VERIFY(box->isVisible());
        QVERIFY(!button->isVisible());
        QVERIFY(toolBar->overflowActions().empty());
        QVERIFY(!toolBar->showOverflowMenu());
    }

    // Docking flags without kBarWraps (33) keep a bar to one line; a height limit makes wrapping
    // bars give up lines until the set fits, never below one line a bar.
    void oneLineBarsAndTheHeightLimit() {
        ThreeBars t;
        t.set.attachImageList(&anyIcon);
        CommandBar* commands = t.set.bar(2);
        // Twenty buttons each on "Commands" and "More", so both bars wrap at 150 wide.
        for (int id = 10; id < 30; ++id)
            add(commands, CommandControlType::Button, id, "c", 5);
        CommandBar* more = t.set.bar(3);
        for (int id = 30; id < 50; ++id)
            add(more, CommandControlType::Button, id, "c", 5);
        t.set.setLineLimit(3);
        t.set.show();
        const int width = 150;
        t.set.resize(width, t.set.dockedHeight(width));
        QTRY_COMPARE(t.set.width(), width);
        // One line per bar: the heading bar plus one line each for bars 2 and 3. The check counts
        // commands' one-line height twice, since both bars hold the same buttons.
        const int oneLine = t.set.minimumDockedHeight(width);
        QCOMPARE(oneLine, t.set.bar(1)->toolBar()->heightForWidth(width) +
                              2 * commands->toolBar()->heightForWidth(width, 1));
        // Three lines here because the line limit is 3.
        QCOMPARE(commands->toolBar()->lineCount(width), 3);
        const int wrapped = t.set.dockedHeight();

        commands->setDockingFlags(33);
        // Without the wrapping flag, the bar keeps to one line and hides the rest behind its
        // overflow button, so the set gets lower.
        QVERIFY(!commands->wraps());
        t.set.recalcLayout();
        QCOMPARE(commands->toolBar()->lineCount(width), 1);
        QVERIFY(commands->toolBar()->overflowButton()->isVisible());
        QVERIFY(t.set.dockedHeight() < wrapped);
        // This flag value makes the bar wrap again, and the full height returns.
        commands->setDockingFlags(0x100001);
        t.set.recalcLayout();
        QCOMPARE(t.set.dockedHeight(), wrapped);

        // Over the limit the bar with the most lines gives one up, the lower of two alike first;
        // a limit below one line a bar leaves one line each.
        auto lines = [&] {
            return std::pair(commands->toolBar()->lineCount(width), more->toolBar()->lineCount(width));
        };
        // Both bars start at 3 lines. One pixel under the full height, one line must go; the bars
        // are alike, so the lower bar, "More", drops to 2, giving (3, 2).
        t.set.setHeightLimit(wrapped - 1);
        QVERIFY(t.set.dockedHeight() <= wrapped - 1);
        QCOMPARE(lines(), std::pair(3, 2));
        const int threeLines = t.set.bar(1)->toolBar()->heightForWidth(width) +
                               commands->toolBar()->heightForWidth(width, 2) +
                               more->toolBar()->heightForWidth(width, 1);
        // Three lines in all: from (3, 3), "More" drops to 2, then "Commands" (now the most) to 2,
        // then "More" again to 1, giving (2, 1).
        t.set.setHeightLimit(threeLines);
        QCOMPARE(t.set.dockedHeight(), threeLines);
        QCOMPARE(lines(), std::pair(2, 1));
        // A limit of 1 is below one line a bar, so every bar keeps exactly one line and the height
        // is oneLine.
        t.set.setHeightLimit(1);
        QCOMPARE(t.set.dockedHeight(), oneLine);
        t.set.resize(width, t.set.dockedHeight(width));
        QCOMPARE(more->toolBar()->lineCount(width), 1);
        QVERIFY(more->toolBar()->overflowButton()->isVisible());
        // A limit of 0 lifts the height limit, and the bars wrap to their full height again.
        t.set.setHeightLimit(0);
        QCOMPARE(t.set.dockedHeight(), wrapped);
    }

    // Bars of one row that do not fit side by side go to the next line.
    void barsOfARowWrapOntoFurtherLines() {
        ThreeBars t;
        CommandBar* commands = t.set.bar(2);
        CommandBar* more = t.set.bar(3);
        // Both bars go on one row; recalcLayout applies the move.
        more->setPlacement(commands->row(), 1);
        t.set.recalcLayout();
        t.set.show();
        // The sum of both preferred widths is the narrowest width at which the two still fit side
        // by side.
        const int both = commands->toolBar()->sizeHint().width() + more->toolBar()->sizeHint().width();
        t.set.resize(both, t.set.dockedHeight(both));
        QTRY_COMPARE(more->toolBar()->y(), commands->toolBar()->y());
        const int oneLine = t.set.dockedHeight();
        // One pixel less pushes "More" to the start of the next line, and the set grows higher.
        t.set.resize(both - 1, t.set.dockedHeight(both - 1));
        QTRY_VERIFY(more->toolBar()->y() > commands->toolBar()->y());
        QCOMPARE(more->toolBar()->x(), 0);
        QVERIFY(t.set.dockedHeight() > oneLine);
    }

    void layoutFileRoundTrip() {
        const std::string path = m_folder.path("Toolbar.dat");
        ThreeBars saved;
        // Bar 1 hidden and bar 3 beside bar 2 are both layout changes the file must keep.
        saved.set.bar(1)->setVisible(false);
        saved.set.bar(3)->setPlacement(1, 1); // beside "Commands"
        saved.set.recalcLayout();
        // This mark must not be saved, as the "Checked" check below confirms.
        saved.set.bar(2)->findControl(1)->setChecked(true);
        QVERIFY(saveCommandBarsLayout(path, {&saved.set}));
        // No hidden ".Toolbar*" file may be left beside the saved file.
        QVERIFY(QDir(QString::fromStdString(m_folder.folder()))
                    .entryList({QStringLiteral(".Toolbar*")}, QDir::Hidden | QDir::Files)
                    .isEmpty());
        const std::string text = m_folder.read("Toolbar.dat");
        QVERIFY(text.find("Checked") == std::string::npos);

        ThreeBars restored;
        // load returns 1 for one set restored.
        QCOMPARE(loadCommandBarsLayout(path, {&restored.set}), 1);
        for (int i = 1; i <= 3; ++i) {
            QCOMPARE(restored.set.bar(i)->isVisible(), saved.set.bar(i)->isVisible());
            QCOMPARE(restored.set.bar(i)->row(), saved.set.bar(i)->row());
            QCOMPARE(restored.set.bar(i)->position(), saved.set.bar(i)->position());
        }
        QCOMPARE(restored.set.bar(3)->row(), restored.set.bar(2)->row());
        // The layout file carries no marks, so the restored control stays unchecked.
        QVERIFY(!restored.set.bar(2)->findControl(1)->isChecked()); // marks come from the options

        // Saving again replaces the file as a whole.
        restored.set.bar(1)->setVisible(true);
        QVERIFY(saveCommandBarsLayout(path, {&restored.set}));
        ThreeBars again;
        again.set.bar(1)->setVisible(false);
        QCOMPARE(loadCommandBarsLayout(path, {&again.set}), 1);
        QVERIFY(again.set.bar(1)->isVisible());

        // A save into a folder that does not exist fails and returns false.
        QVERIFY(!saveCommandBarsLayout(m_folder.path("no/such/folder/Toolbar.dat"), {&saved.set}));
    }

    // The window closing on a full disk: the old layout stays whole and error.log says why in one
    // line.
    void aFullDiskKeepsTheOldLayout() {
        SmallTmpfs disk;
        // Without a small disk mounted, the case is skipped rather than failed.
        if (!disk.mounted()) QSKIP(disk.why().c_str());
        const std::string path = disk.path("Toolbar.dat");
        ThreeBars saved;
        saved.set.bar(3)->setPlacement(1, 1);
        saved.set.recalcLayout();
        QVERIFY(saveCommandBarsLayout(path, {&saved.set}));
        const std::string good = disk.read("Toolbar.dat");
        // The disk is filled after the good save, so the next save runs out of space.
        disk.fill();
        const std::vector<std::string> files = disk.names();
        // The log is read first, so only what this failure adds is checked.
        const std::string logBefore = m_folder.read("error.log");

        saved.set.bar(1)->setVisible(false);
        // The failed save must leave both the old file's bytes and the disk's file names as they
        // were.
        QVERIFY(!saveCommandBarsLayout(path, {&saved.set}));
        QCOMPARE(disk.read("Toolbar.dat"), good);
        QCOMPARE(disk.names(), files); // no temporary file left
        // Everything past the old log's length was written by this failure, and must be a single
        // line.
        const std::string added = m_folder.read("error.log").substr(logBefore.size());
        QCOMPARE(std::count(added.begin(), added.end(), '\n'), 1);
        for (const std::string& part :
             {std::string("ERROR: saveCommandBarsLayout: not saved, the old file is kept: "),
              std::string("#28 - No space left on device"), path})
            QVERIFY2(added.find(part) != std::string::npos, added.c_str());
        ThreeBars restored;
        // The kept file still loads, with bars 2 and 3 sharing a row.
        QCOMPARE(loadCommandBarsLayout(path, {&restored.set}), 1);
        QCOMPARE(restored.set.bar(3)->row(), restored.set.bar(2)->row());
    }

    void missingOrForeignLayoutLeavesBarsAsBuilt() {
        const std::string path = m_folder.path("Foreign.dat");
        // A complete valid file for ThreeBars: the [TB] mark, bar count 3, and three keys per bar,
        // with bar 1 hidden.
        const std::string good = "[TB]\nLayout=Quolmar 1\n[cbrTest]\nBars=3\n"
                                 "Bar1.Visible=0\nBar1.Row=0\nBar1.Position=0\n"
                                 "Bar2.Visible=1\nBar2.Row=1\nBar2.Position=0\n"
                                 "Bar3.Visible=1\nBar3.Row=2\nBar3.Position=0\n";
        // Replaces the first occurrence of from; each from passed below does occur in good.
        auto replaced = [&](const std::string& from, const std::string& to) {
            std::string s = good;
            s.replace(s.find(from), from.size(), to);
            return s;
        };
        // Only the unchanged file restores the set; every altered file is rejected as a whole.
        const struct {
            const char* name;
            std::string content;
            int restored;
        } cases[] = {
            {"as written", good, 1},
            {"binary", std::string("\x00\x01\xff\xfe[TB]\x00", 9), 0},
            {"no mark", replaced("[TB]\nLayout=Quolmar 1\n", ""), 0},
            {"other form", replaced("Quolmar 1", "Quolmar 7"), 0},
            {"other bar count", replaced("Bars=3", "Bars=2"), 0},
            {"bad value", replaced("Bar2.Row=1", "Bar2.Row=x"), 0},
            {"negative", replaced("Bar3.Position=0", "Bar3.Position=-1"), 0},
            {"missing key", replaced("Bar3.Visible=1\n", ""), 0},
            {"every bar hidden",
             replaced("Bar2.Visible=1\nBar2.Row=1\nBar2.Position=0\nBar3.Visible=1",
                      "Bar2.Visible=0\nBar2.Row=1\nBar2.Position=0\nBar3.Visible=0"),
             0},
        };
        // Each case gets a fresh ThreeBars, so no earlier load affects it.
        for (const auto& c : cases) {
            writeFile(path, c.content);
            ThreeBars t;
            QCOMPARE(loadCommandBarsLayout(path, {&t.set}), c.restored);
            // Bar 1 is hidden only when the file was taken. In "bad value" the valid
            // Bar1.Visible=0 comes before the bad key, yet bar 1 stays visible, so nothing is
            // applied unless the whole file passes.
            QVERIFY2(t.set.bar(1)->isVisible() == (c.restored == 0), c.name);
            // "every bar hidden" is rejected as well, so bars 2 and 3 stay visible in every case.
            QVERIFY2(t.set.bar(2)->isVisible() && t.set.bar(3)->isVisible(), c.name);
        }
        ThreeBars t;
        // A missing file restores nothing and leaves the bars as built.
        QCOMPARE(loadCommandBarsLayout(m_folder.path("missing.dat"), {&t.set}), 0);
        QVERIFY(t.set.bar(1)->isVisible());
    }
};

QTEST_MAIN(CommandBarsTest)
#include "CommandBarsTest.moc"
