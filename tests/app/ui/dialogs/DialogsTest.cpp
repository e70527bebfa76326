// The window's own dialogs and the main-bar commands that call them: the options dialog's load and
// save rules with the folder entry, the date format reaching the lists, the about box and its
// links, the homepage and log commands, the font for all grids, the language restart.
#include "app/ProductPages.h"
#include "app/ProgramStart.h"
#include "app/ui/FolderBox.h"
#include "app/ui/MainWindow.h"
#include "app/ui/WindowMain.h"
#include "app/ui/dialogs/AboutDialog.h"
#include "app/ui/dialogs/OptionsDialog.h"
#include "commandbars/CommandBars.h"
#include "commandbars/CommandControl.h"
#include "commandbars/CommandIds.h"
#include "foundation/desktop/DesktopEntry.h"
#include "foundation/files/FileRead.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/DesktopServices.h"
#include "grid/ui/FontChoice.h"
#include "grid/ui/GridView.h"
#include "lists/ListColumns.h"
#include "lists/ui/FileListController.h"
#include "support/FixedDrives.h"
#include "support/RecordingDesktopBackend.h"
#include "support/StartLanguage.h"
#include "support/TempTree.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

namespace {

// Used to compare a settings file's text before and after a dialog; the flag readRegularFile
// returns is not looked at, since whether the file exists is compared separately.
std::string readAll(const std::string& path) {
    std::string data;
    readRegularFile(path, data);
    return data;
}

void writeAll(const std::string& path, const std::string& text) {
    // The parent folders are made first because the desktop entry lies below share/applications,
    // which a fresh temporary tree lacks; binary mode writes the text byte for byte.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    QVERIFY(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Starts the language as a start with that "Lang" would.
void useLanguage(int id, const std::string& ini) {
    // A failing QVERIFY returns only from this helper; the failure is still recorded against the
    // running test.
    QVERIFY(startLanguage(id, ini));
}

// Runs `act` on the modal dialog of that type once it is up.
template <class D> void whenModal(std::function<void(D&)> act) {
    // Polls every 20 ms because the command that opens the dialog blocks in its modal loop, so the
    // caller must arm this before pressing the command; the timer stops and deletes itself at the
    // first match, so `act` runs once.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(*d);
        }
    });
    timer->start();
}

} // namespace

// Each test gets a fresh program data folder (m_data), a second tree for desktop entries and XDG
// folders (m_tree), and a recording desktop backend.
class DialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempTree> m_data;
    // Holds the share folder the options dialog writes its entry into and the XDG folders of the
    // log test.
    std::unique_ptr<TempTree> m_tree;
    // Records the addresses opened and the messages shown, where the desktop would otherwise act.
    RecordingDesktopBackend m_backend;

    std::string ini() const { return settingsFilePath(); }
    // The entry lands here because entrySetup answers XDG_DATA_HOME with m_tree's share folder.
    std::string entryFile() const { return m_tree->path("share/applications/quolmar-folder.desktop"); }
    FolderEntrySetup entrySetup() const {
        FolderEntrySetup s;
        // The space in the path makes the entry's Exec line quote it, as checked in the
        // load-and-save test.
        s.programPath = "/opt/Quolmar Apps/quolmar";
        const std::string share = m_tree->path("share");
        // The static string keeps the returned pointer valid after the lambda returns; each call
        // overwrites it, and only XDG_DATA_HOME gets an answer.
        s.env = [share](const char* name) -> const char* {
            static std::string value;
            if (std::string(name) == "XDG_DATA_HOME") return (value = share).c_str();
            return nullptr; // no PATH: no cache update
        };
        return s;
    }
    std::unique_ptr<MainWindow> window() {
        MainWindow::Setup s;
        s.drives = rootDriveOnly; // no mount of the machine moves the panes
        s.portable = true;
        auto w = std::make_unique<MainWindow>(s);
        // The browser stub returns an empty path, so no folder chooser opens during a test.
        w->folderBox().setBrowser(
            [](QWidget*, const std::string&, const std::string&) { return std::string(); });
        return w;
    }
    // Runs a main-bar command by its id as a click would; if the id is not on the bar, the failure
    // is recorded and nothing runs.
    void press(MainWindow& w, int id) {
        CommandControl* c = w.bars().mainBar->findControl(id);
        QVERIFY(c);
        c->execute();
    }

private slots:
    void init() {
        m_data = std::make_unique<TempTree>(TempTree::ProgramDataFolder);
        m_tree = std::make_unique<TempTree>();
        // The data folders are marked portable before any window or dialog reads them.
        DataFolders portable = dataFolders();
        portable.portable = true;
        setDataFolders(portable);
        m_backend = RecordingDesktopBackend();
        m_backend.showResult = false;
        m_backend.choice = -1;
        setDesktopBackend(&m_backend);
        // What the window's own options dialog writes stays in the test's folder.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_tree->path("share")));
        // Unloading first makes startLanguage load German afresh from the test's settings file.
        unloadCatalogue();
        useLanguage(kLanguageGerman, ini());
    }
    void cleanup() {
        // Resets the backend, the font runner and the language so the next test starts as this one
        // did.
        setDesktopBackend(nullptr);
        setFontDialogRunner({});
        useLanguage(kLanguageGerman, ini());
        m_tree.reset();
        m_data.reset();
    }

    // Opening re-applies the stored entry; OK saves only a change; Cancel and the close box keep
    // the file as it was.
    void optionsDialogLoadAndSaveRules() {
        enum Edit { Nothing, DateOnly, ToggleInstance, ToggleEntry };
        enum Close { Ok, Cancel, CloseBox };
        struct Case {
            const char* name;
            const char* stored; // settings file; nullptr: none
            bool entryBefore;
            Edit edit;
            Close close;
            bool written; // the three keys were saved
            bool entryAfter;
        };
        // The entry file follows the stored Kontextmenu value on opening, whatever the close: with
        // 0 or 2 an existing entry is removed even if the dialog is then cancelled, and with 1 an
        // entry is written for the current program even if nothing else changes.
        const Case cases[] = {
            {"OK without a change", "[Optionen]\nKontextmenu=1\nInstanz=0\n", false, Nothing, Ok, false,
             true},
            {"no file, OK", nullptr, true, Nothing, Ok, false, false},
            {"date only, OK", "[Optionen]\nKontextmenu=1\n", false, DateOnly, Ok, true, true},
            {"entry switched on, OK", "[Optionen]\nKontextmenu=0\n", false, ToggleEntry, Ok, true, true},
            {"entry switched on, Cancel", "[Optionen]\nKontextmenu=0\n", true, ToggleEntry, Cancel, false,
             false},
            {"instance, close box", "[Optionen]\nKontextmenu=1\n", false, ToggleInstance, CloseBox, false,
             true},
            {"a value other than 1 removes", "[Optionen]\nKontextmenu=2\n", true, Nothing, Ok, false, false},
        };
        for (const Case& c : cases) {
            qInfo() << c.name;
            // Each case starts from removed files, so none carries state from the case before it.
            std::filesystem::remove(ini());
            if (c.stored) writeAll(ini(), c.stored);
            std::filesystem::remove(entryFile());
            if (c.entryBefore)
                writeAll(entryFile(), "[Desktop Entry]\nType=Application\nName=old\nExec=/old/path %f\n");
            // The text before opening is kept to prove that Cancel, the close box and an unchanged
            // OK leave the file byte for byte.
            const std::string before = readAll(ini());

            OptionsDialog dialog(ini(), entrySetup());
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.optionsChanged(), false); // loading is no change
            switch (c.edit) {
            case Nothing:
                break;
            case DateOnly:
                dialog.dateFormatBox()->selectAll();
                QTest::keyClicks(dialog.dateFormatBox(), "yyyy-mm-dd");
                break;
            case ToggleInstance:
                QTest::mouseClick(dialog.oneInstanceBox(), Qt::LeftButton);
                break;
            case ToggleEntry:
                QTest::mouseClick(dialog.folderEntryBox(), Qt::LeftButton);
                break;
            }
            // Only an actual edit counts as a change, so Nothing must stay false here.
            QCOMPARE(dialog.optionsChanged(), c.edit != Nothing);
            if (c.close == Ok)
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            else if (c.close == Cancel)
                QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            else
                dialog.close();
            QVERIFY(!dialog.isVisible());

            // A saving OK writes all three keys: the instance key becomes 1 even when it was
            // absent, and the date format falls back to dd/MM/yyyy hh:nn:ss unless a format was
            // typed.
            if (c.written) {
                QCOMPARE(readSetting("Optionen", "Kontextmenu", "-", ini()), std::string("1"));
                QCOMPARE(readSetting("Optionen", "Instanz", "-", ini()), std::string("1"));
                QCOMPARE(readSetting("Optionen", "DateFormat", "-", ini()),
                         std::string(c.edit == DateOnly ? "yyyy-mm-dd" : "dd/MM/yyyy hh:nn:ss"));
            } else {
                QCOMPARE(readAll(ini()), before);
                // An OK without changes creates no settings file where there was none.
                QCOMPARE(std::filesystem::exists(ini()), c.stored != nullptr);
            }
            QCOMPARE(std::filesystem::exists(entryFile()), c.entryAfter);
            if (c.entryAfter) { // always the program as it is now
                DesktopEntry e;
                QVERIFY(DesktopEntry::load(entryFile(), e));
                QCOMPARE(e.string("Exec"), std::string("\"/opt/Quolmar Apps/quolmar\" %f"));
            }
        }
    }

    // The lists take the stored date format when the dialog closes; a format that shows nothing
    // gives way to the default.
    void optionsCommandAppliesTheDateFormatToTheLists() {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        struct Case {
            const char* typed;
            const char* used;
        };
        for (const Case& c : {Case{"yyyy.mm.dd", "yyyy.mm.dd"}, Case{"", "dd/MM/yyyy hh:nn:ss"},
                              Case{"dd-mm-yy hh:nn", "dd-mm-yy hh:nn"}}) {
            // Armed before the press, because the options command blocks until its modal dialog
            // closes.
            whenModal<OptionsDialog>([&](OptionsDialog& d) {
                d.dateFormatBox()->setText(QString::fromUtf8(c.typed));
                QTest::mouseClick(d.okButton(), Qt::LeftButton);
            });
            press(*w, cmdId(MainCommand::ShowOptions));
            // The stored format is exactly what was typed, even when empty; only the applied
            // options below fall back to the default.
            QCOMPARE(readSetting("Optionen", "DateFormat", "-", ini()), std::string(c.typed));
            QCOMPARE(w->options().DateFormat, std::string(c.used));
            const ColumnSchema& columns = w->fileList()->model().columns();
            // Every column whose key starts with "date" gets the used format wrapped, e.g.
            // "yyyy.mm.dd" becomes "*yyyy.mm.dd *;;;".
            for (int p = 0; p < columns.count(); ++p)
                if (columns.at(p).key.rfind("date", 0) == 0)
                    QCOMPARE(columns.at(p).format, "*" + std::string(c.used) + " *;;;");
        }
        // The folder entry followed the dialog (not switched on: nothing written).
        QVERIFY(!std::filesystem::exists(entryFile()));
    }

    void aboutShowsNameVersionLicenceAndLinks() {
        for (int language : {kLanguageGerman, kLanguageEnglish, kLanguageRussian}) {
            useLanguage(language, ini());
            AboutDialog about;
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            QCOMPARE(about.label(0)->text().trimmed(), QStringLiteral("Quolmar"));
            QVERIFY(about.label(1)->text().contains(QString::fromStdString(programVersionText())));
            // The version label is the translated "Version %1" text followed by the
            // portable-edition suffix, since init marked the data folders portable.
            QCOMPARE(about.label(1)->text(),
                     QString::fromStdString(TL(4603, "Version %1", {programVersionText()})) +
                         QStringLiteral(" (Portable Edition)"));
            QVERIFY(about.label(3)->text().size() > 20); // the licence statement
            QCOMPARE(about.label(2)->text(), QString::fromStdString(homepageAddress(language)));
            // German shows the German button only, every other language the other one.
            const bool german = language == kLanguageGerman;
            QCOMPARE(about.donationButton(1)->isVisible(), german);
            QCOMPARE(about.donationButton(0)->isVisible(), !german);
            if (language == kLanguageRussian) {
                QCOMPARE(about.label(8)->text(), QStringLiteral("Сайт:"));
                QCOMPARE(about.okButton()->text(), QStringLiteral("&ОК"));
            }

            // Of the five clicks, only three open an address, in order the site's language folder,
            // its forum page and its donation page; German uses /de/, the other languages /en/.
            m_backend.opened.clear();
            QTest::mouseClick(about.label(2), Qt::LeftButton);
            QTest::mouseClick(about.label(8), Qt::LeftButton); // no link
            QTest::mouseClick(about.label(0), Qt::LeftButton);
            QTest::mouseClick(about.label(11), Qt::LeftButton);
            QTest::mouseClick(about.donationButton(german ? 1 : 0), Qt::LeftButton);
            const QString site = QString::fromUtf8(kProductSite.data(), kProductSite.size());
            const QString lang = german ? QStringLiteral("/de/") : QStringLiteral("/en/");
            QCOMPARE(m_backend.opened,
                     (QList<QUrl>{QUrl("http://" + site + lang), QUrl("http://" + site + lang + "forum/"),
                                  QUrl("http://" + site + lang + "donate/")}));
            QVERIFY(m_backend.informed.isEmpty());
            // Escape closes the box like its OK button.
            QTest::keyClick(&about, Qt::Key_Escape);
            QVERIFY(!about.isVisible());
        }
    }

    void homepageCommandOpensTheBrowserOrSaysWhy() {
        auto w = window();
        press(*w, cmdId(MainCommand::Homepage));
        QCOMPARE(m_backend.opened.size(), 1);
        // The homepage address is opened with an http prefix.
        QCOMPARE(m_backend.opened.front().toString(),
                 QString::fromStdString("http://" + homepageAddress(kLanguageGerman)));
        QVERIFY(m_backend.informed.isEmpty());

        // With opening refused, exactly one message follows, naming the address and the word
        // Webbrowser.
        m_backend.openResult = false; // no browser registered
        press(*w, cmdId(MainCommand::Homepage));
        QCOMPARE(m_backend.informed.size(), 1);
        QVERIFY(
            m_backend.informed.front().contains(QString::fromStdString(homepageAddress(kLanguageGerman))));
        QVERIFY(m_backend.informed.front().contains(QStringLiteral("Webbrowser")));
    }

    // The log opens with its type's program, or a message says none can; before the first log
    // line nothing happens.
    void logCommandOpensTheLogWithTheDesktop() {
        auto w = window();
        const std::string log = m_data->path("Quolmar.log");
        // The data and config folders point into the test tree; the "none" folders are not
        // created, so only programs written below apps count.
        m_backend.vars["XDG_DATA_HOME"] = m_tree->path("apps");
        m_backend.vars["XDG_DATA_DIRS"] = m_tree->path("none");
        m_backend.vars["XDG_CONFIG_HOME"] = m_tree->path("config");
        m_backend.vars["XDG_CONFIG_DIRS"] = m_tree->path("none");

        // Without a log file the command neither opens anything nor shows a message.
        press(*w, cmdId(MainCommand::ShowLog)); // no log yet
        QVERIFY(m_backend.opened.isEmpty() && m_backend.informed.isEmpty());

        writeAll(log, "01.01.2025 10:00:00 - scan\n");
        // With a log but no program for it, a message naming Quolmar.log is shown instead.
        press(*w, cmdId(MainCommand::ShowLog)); // no program at all
        QVERIFY(m_backend.opened.isEmpty());
        QCOMPARE(m_backend.informed.size(), 1);
        QVERIFY(m_backend.informed.front().contains(QStringLiteral("Quolmar.log")));

        writeAll(m_tree->path("apps/applications/editor.desktop"),
                 "[Desktop Entry]\nType=Application\nName=Editor\nExec=sh %f\nMimeType=text/plain;\n");
        // The subclasses file makes text/x-log a child of text/plain, so the editor registered for
        // plain text is found for the log.
        writeAll(m_tree->path("apps/mime/subclasses"), "text/x-log text/plain\n");
        press(*w, cmdId(MainCommand::ShowLog)); // a program takes plain text, the log's parent type
        QCOMPARE(m_backend.opened, QList<QUrl>{fileUrlOfPath(log)});
        // The count stays at one: the successful open adds no message to the earlier one.
        QCOMPARE(m_backend.informed.size(), 1);
    }

    void fontForAllGivesEveryGridThePlainFontAndTheCloseKeepsIt() {
        auto w = window();
        const std::vector<GridView*> grids = {w->panes().treeView,     w->panes().driveTableView,
                                              w->panes().fileListView, w->panes().largestFilesView,
                                              w->panes().hardlinkView, w->panes().junctionView};
        const QFont before = grids.front()->font();
        // A rejected dialog leaves every grid at its old size.
        setFontDialogRunner([](QDialog&) { return QDialog::Rejected; });
        press(*w, cmdId(MainCommand::Font));
        for (GridView* g : grids)
            QCOMPARE(g->font().pointSize(), before.pointSize());

        // The accepted font carries every style, which the window must strip before use.
        setFontDialogRunner([](QDialog& d) {
            QFont f(QStringLiteral("DejaVu Sans"), 14);
            f.setBold(true);
            f.setItalic(true);
            f.setUnderline(true);
            f.setStrikeOut(true);
            static_cast<QFontDialog&>(d).setCurrentFont(f);
            d.accept();
            return QDialog::Accepted;
        });
        press(*w, cmdId(MainCommand::Font));
        for (GridView* g : grids) {
            const QFont f = g->font();
            QCOMPARE(f.pointSize(), 14);
            QVERIFY(!f.bold() && !f.italic() && !f.underline() && !f.strikeOut());
            QVERIFY(f.styleName().isEmpty());
        }
        // Closing saves the font sizes of all six grids, one key per grid, and the last grid's
        // family under FontNameJunctions.
        QVERIFY(w->close());
        for (const char* key : {"FontSize", "FontSizeDisk", "FontSizeFiles", "FontSizeTOP",
                                "FontSizeHardlinks", "FontSizeJunctions"})
            QCOMPARE(readSetting("Optionen", key, "-", ini()), std::string("14"));
        QCOMPARE(readSetting("Optionen", "FontNameJunctions", "-", ini()),
                 grids.back()->font().family().toStdString());
    }

    void plainFontKeepsFamilyAndSizeOnly() {
        QFont f(QStringLiteral("DejaVu Serif"), 11);
        f.setStyleName(QStringLiteral("Bold Italic"));
        f.setBold(true);
        f.setItalic(true);
        f.setUnderline(true);
        f.setStrikeOut(true);
        // The style name is cleared too, so a named style such as "Bold Italic" cannot bring the
        // weight back.
        const QFont p = plainFont(f);
        QCOMPARE(p.family(), f.family());
        QCOMPARE(p.pointSize(), 11);
        QVERIFY(!p.bold() && !p.italic() && !p.underline() && !p.strikeOut() && p.styleName().isEmpty());
    }

    // Each language command stores its language, even the one in use, and ends the window for the
    // restart, whose arguments name this process for the new one to wait on.
    void languageCommandsStoreTheLanguageAndRestart() {
        // Each command stores its own number under Lang, e.g. Dutch stores 19.
        const std::pair<MainCommand, int> commands[] = {
            {MainCommand::German, 7},   {MainCommand::English, 9},  {MainCommand::Dutch, 19},
            {MainCommand::Italian, 16}, {MainCommand::Swedish, 29}, {MainCommand::Russian, 25},
        };
        for (const auto& [command, language] : commands) {
            // A new window per command, since each language command closes its window for the
            // restart.
            auto w = window();
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            QVERIFY(!w->restartOnUnload());
            press(*w, cmdId(command));
            QCOMPARE(readSetting("Allgemein", "Lang", "-", ini()), std::to_string(language));
            QVERIFY(w->restartOnUnload());
            QVERIFY(w->closed());
        }
        // The restart arguments begin with -RESTART, and restartProcessId reads the given process
        // id back from them.
        const std::vector<std::string> args = restartArguments(::getpid());
        QCOMPARE(args.front(), std::string("-RESTART"));
        QCOMPARE(restartProcessId(args), ::getpid());
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
