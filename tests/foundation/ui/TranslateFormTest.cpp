// Texts and colours of a window's controls after the language: captions and tooltips from the
// tags, menu entries, what stays as designed, and the colours in German.
#include "foundation/ui/TranslateForm.h"
#include "foundation/settings/Settings.h"
#include "foundation/settings/Translation.h"
#include "support/TempTree.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <fstream>

namespace {

// A dialog with tagged controls of each kind.
struct Form {
    // The window owns everything: widgets through the layout, the action as its parent.
    QWidget window;
    QLabel* both = new QLabel("Name");
    QPushButton* tipOnly = new QPushButton("OK");
    QCheckBox* untranslated = new QCheckBox("Keep");
    QLabel* noT = new QLabel("Plain");
    QLabel* unknownNumber = new QLabel("Designed");
    QGroupBox* frame = new QGroupBox("Rahmen");
    QLineEdit* edit = new QLineEdit("Eingabe");
    QListView* list = new QListView;
    QAction* entry = new QAction("Datei", &window);

    Form() {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{both, tipOnly, untranslated, noT, unknownNumber,
                                                          frame, edit, list})
            layout->addWidget(w);
        // For controls, the number before T picks the caption and the number after it the tooltip.
        // "T3006" sets only the tooltip, a tag without T changes nothing, and "3999T" finds no
        // catalogue text, so the caption stays.
        both->setProperty("tag", "3005T3006");
        tipOnly->setProperty("tag", "T3006");
        untranslated->setProperty("tag", "-T-");
        noT->setProperty("tag", "3005");
        unknownNumber->setProperty("tag", "3999T");
        frame->setProperty("tag", "3007T");
        edit->setProperty("tag", "3005T");
        entry->setProperty("tag", "3007");
    }
};

} // namespace

class TranslateFormTest : public QObject {
    Q_OBJECT

    TempTree m_dir;

    // Writes an English catalogue of three texts, stores the language in a fresh settings file and
    // selects it. The second text is quoted, and the tooltip check below shows that its comma is
    // kept.
    void startLanguage(int language) {
        const std::string folder = m_dir.folder();
        {
            std::ofstream cat(folder + "eng.lng");
            cat << "3005,Name in English\n3006,\"Tip, in English\"\n3007,Frame\n";
        }
        const std::string ini = folder + "Quolmar.ini";
        QVERIFY(writeSetting("Allgemein", "Lang", std::to_string(language), ini));
        LanguageSetup setup;
        setup.catalogueFolder = folder;
        setup.translationFolder = folder;
        setup.settingsFile = ini;
        setup.arguments = std::vector<std::string>{};
        chooseLanguage("QuolmarTL.txt", false, setup);
        QCOMPARE(currentLanguage(), language);
    }

private slots:
    // The catalogue is unloaded after each test, so English texts cannot reach the German test.
    void cleanup() { unloadCatalogue(); }

    void tagsGiveCaptionsAndTooltips() {
        startLanguage(kLanguageEnglish);
        Form f;
        translateWindow(&f.window);
        QCOMPARE(f.both->text(), QStringLiteral("Name in English"));
        QCOMPARE(f.both->toolTip(), QStringLiteral("Tip, in English"));
        QCOMPARE(f.tipOnly->text(), QStringLiteral("OK"));
        QCOMPARE(f.tipOnly->toolTip(), QStringLiteral("Tip, in English"));
        QCOMPARE(f.untranslated->text(), QStringLiteral("Keep"));
        QCOMPARE(f.noT->text(), QStringLiteral("Plain"));              // a control's tag needs the "T"
        QCOMPARE(f.unknownNumber->text(), QStringLiteral("Designed")); // no text of that number
        QCOMPARE(f.frame->title(), QStringLiteral("Frame"));
        // A line edit's contents are replaced by the caption number too.
        QCOMPARE(f.edit->text(), QStringLiteral("Name in English"));
        QCOMPARE(f.entry->text(), QStringLiteral("Frame")); // a menu entry's plain number
    }

    // German leaves texts as designed but applies the back colour: a label's Window role and a
    // list's Base role change, while a line edit keeps its Base.
    void germanChangesOnlyColours() {
        startLanguage(kLanguageGerman);
        Form f;
        const QColor editBase = f.edit->palette().color(QPalette::Base);
        translateWindow(&f.window, 0xFF0000, 0x0000FF); // &HBBGGRR: blue, red
        QCOMPARE(f.both->text(), QStringLiteral("Name"));
        QCOMPARE(f.entry->text(), QStringLiteral("Datei"));
        QCOMPARE(f.both->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(f.list->palette().color(QPalette::Base), QColor(0, 0, 255));
        QCOMPARE(f.edit->palette().color(QPalette::Base), editBase); // text boxes keep theirs
    }

    void keepColourLeavesThePalette() {
        startLanguage(kLanguageEnglish);
        Form f;
        const QColor before = f.both->palette().color(QPalette::Window);
        // -1 for both colours leaves every palette untouched.
        translateWindow(&f.window, -1, -1);
        QCOMPARE(f.both->palette().color(QPalette::Window), before);
        QVERIFY(!oleColour(-1).isValid());
        QVERIFY(!oleColour(0x80000005).isValid()); // a system colour number
        // The low byte is red: 0x3C965B gives red 0x5B, green 0x96 and blue 0x3C.
        QCOMPARE(oleColour(0x3C965B), QColor(0x5B, 0x96, 0x3C));
    }
};

QTEST_MAIN(TranslateFormTest)
#include "TranslateFormTest.moc"
