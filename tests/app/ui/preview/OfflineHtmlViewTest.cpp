// The rich-text view of web pages (what root gets) on hostile pages: nests of thousands of tables,
// lists and blocks, and pages of many megabytes are shown, simplified, with a line that says what
// was left out; the engine never holds more nested tables than allowed, whatever the page tries.
// How long they take is measured by bench/offline-html-bench.sh.
#include "app/ui/preview/OfflineHtmlView.h"
#include "app/ui/MainWindow.h"
#include "app/ui/preview/PreviewController.h"
#include "foundation/settings/Settings.h"
#include "foundation/text/HtmlSimplifier.h"
#include "grid/ui/GridView.h"
#include "lists/ui/FileListController.h"
#include "support/ScopedEnvironment.h"
#include "support/TempTree.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>

#include <functional>

namespace {

const QString kFlattened = QStringLiteral("[Die Seite ist tiefer verschachtelt als 128 Ebenen (Tabellen: 8)");
const QString kCut = QStringLiteral("[Die Seite ist für die vereinfachte Ansicht zu umfangreich");

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// How many tables the document holds one inside the other at most.
int tableDepth(QTextFrame* frame) {
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child) + 1);
    return deepest;
}

int deepestListIndent(const QTextDocument& doc) {
    int indent = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.textList()) indent = std::max(indent, b.textList()->format().indent());
    return indent;
}

// Lays the whole document out, as a jump to its end does.
void layOutAll(QTextBrowser& view) {
    view.moveCursor(QTextCursor::End);
    view.ensureCursorVisible();
    view.viewport()->repaint();
    view.document()->documentLayout()->blockBoundingRect(view.document()->lastBlock());
}

} // namespace

class OfflineHtmlViewTest : public QObject {
    Q_OBJECT

private slots:
    void hostilePagesAreShownSimplified() {
        const HtmlLimits limits;
        const struct {
            const char* what;
            std::string page;
            bool flattened, cut;
        } cases[] = {
            {"10,000 nested tables",
             repeated("<table border=1><tr><td>", 10000) + "deepest" + repeated("</td></tr></table>", 10000),
             true, false},
            {"1,000 nested tables", repeated("<table><tr><td>", 1000) + "deepest", true, false},
            // Text inside eight tables costs as much as what stands in 2,000 elements outside.
            {"3,000 tables in paragraphs", repeated("<p><table><tr><td>x", 3000), true, true},
            {"10,000 nested lists, divs and quotes", repeated("<ul><li><div><blockquote>", 2500) + "deepest",
             true, false},
            {"50 MB of paragraphs",
             repeated("<p>A paragraph with some words in it to lay out.</p>\n", 1'000'000), false, true},
            {"a plain page", "<h1>Title</h1><p>Some <b>bold</b> text.<table><tr><td>a<td>b</table>", false,
             false},
        };
        for (const auto& c : cases) {
            OfflineHtmlView view;
            view.resize(600, 400);
            view.show();
            view.showPage(QByteArray::fromStdString(c.page), QStringLiteral("Notice"));
            layOutAll(view);
            const QString text = view.toPlainText();
            QVERIFY2(text.startsWith(QStringLiteral("Notice")), c.what);
            QVERIFY2(text.contains(kFlattened) == c.flattened, c.what);
            QVERIFY2(text.contains(kCut) == c.cut, c.what);
            QVERIFY2(tableDepth(view.document()->rootFrame()) <= int(limits.maxTableDepth), c.what);
            QVERIFY2(deepestListIndent(*view.document()) <= int(limits.maxDepth), c.what);
            if (c.page.find("deepest") != std::string::npos)
                QVERIFY2(text.contains(QStringLiteral("deepest")), c.what);
        }
    }

    // A minified style sheet (no blank in hundreds of bytes) still colours its text, and the words
    // it colours are whole (a search or a copy finds them).
    void aMinifiedStyleSheetStillColoursItsText() {
        const std::string page = "<style>" + repeated(".x{margin:0;padding:0}", 22) +
                                 ".note{color:#c00000;font-weight:bold}</style><p class=note>Important</p>";
        OfflineHtmlView view;
        view.resize(600, 400);
        view.show();
        view.showPage(QByteArray::fromStdString(page), QStringLiteral("Notice"));
        const QTextCursor found = view.document()->find(QStringLiteral("Important"));
        QVERIFY(!found.isNull());
        const QTextCharFormat look = found.charFormat();
        QCOMPARE(look.foreground().color(), QColor(0xc0, 0x00, 0x00));
        QCOMPARE(look.fontWeight(), int(QFont::Bold));
    }

    // A page is laid out to its end, with the lines above it that say what was left out: long
    // preformatted runs, lists and paragraphs.
    void longPagesAreLaidOutToTheirEnd() {
        const struct {
            const char* what;
            std::string page;
        } cases[] = {
            {"preformatted lines", "<pre>" + repeated("a preformatted line\n", 3000) + "</pre>"},
            {"list items", "<ul>" + repeated("<li>item", 3000) + "</ul>"},
            {"paragraphs", repeated("<p>paragraph", 3000)},
        };
        for (const auto& c : cases) {
            OfflineHtmlView view;
            view.resize(600, 400);
            view.show();
            // Spaces after it make it too large.
            view.showPage(QByteArray::fromStdString(c.page + std::string(1 << 20, ' ')),
                          QStringLiteral("Notice"));
            layOutAll(view);
            QVERIFY2(view.toPlainText().startsWith(QStringLiteral("Notice\n") + kCut), c.what);
            for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
                QVERIFY2(b.layout()->lineCount() > 0, c.what);
            QVERIFY2(view.document()->size().height() > 3000 * 10, c.what);
        }
    }

    // Pages of each kind of element the layout pays for beyond its count stay within what the
    // engine can lay out (it does not end with a page taller than its largest length, 8,388,607
    // pixels), also in a view narrower than the width lines are counted for: there the page is
    // laid out that wide. Every picture stays within the largest size.
    void pagesStayWithinWhatTheLayoutHolds() {
        const std::string words = repeated("word ", 20'000);
        const struct {
            const char* what;
            std::string page;
        } cases[] = {
            {"20,000 pictures of 100,000 pixels", repeated("<img width=100000 height=100000>\n", 20'000)},
            {"pictures after words in their paragraph", "<p>" + words + repeated("<img height=90>", 2'000)},
            {"paragraphs 9,999 pixels apart", repeated("<p style='margin-top:9999px'>x</p>", 20'000)},
            {"the same by a style sheet",
             "<style>p { margin: 9999px }</style>" + repeated("<p>x</p>", 20'000)},
            {"lines 200 pixels high", "<p style='line-height:200px'>" + repeated(words, 10)},
            {"letters 200 pixels high", "<p style='font-size:200px'>" + repeated(words, 10)},
            {"preformatted line ends", "<pre>" + std::string(1'000'000, '\n') + "</pre>"},
            {"floating tables",
             repeated("<table style='float:left' width=600><tr><td>x</td></tr></table>", 10'000)},
        };
        const HtmlLimits limits;
        for (const auto& c : cases) {
            OfflineHtmlView view;
            view.resize(60, 400);
            view.show();
            view.showPage(QByteArray::fromStdString(c.page), QString());
            QVERIFY2(view.document()->textWidth() >= qreal(limits.narrowestWidth), c.what);
            layOutAll(view);
            QVERIFY2(view.toPlainText().startsWith(kCut), c.what);
            QVERIFY2(view.document()->size().height() < 8'388'607, c.what);
            for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (const QTextImageFormat picture = it.fragment().charFormat().toImageFormat();
                        picture.isValid())
                        QVERIFY2(picture.width() <= 2048 && picture.height() <= 2048, c.what);
        }
        // Wide enough, the page takes the view's width. A style sheet applies to what follows it
        // only, and is counted so.
        OfflineHtmlView view;
        view.resize(800, 400);
        view.show();
        view.showPage(
            QByteArray::fromStdString(repeated("<p>x</p>", 500) + "<style>p { margin: 9999px }</style>"),
            QString());
        layOutAll(view);
        QVERIFY(view.document()->textWidth() > qreal(limits.narrowestWidth));
        QVERIFY(!view.toPlainText().contains(kCut));
        QVERIFY(view.document()->size().height() < 500 * 100);
    }

    // The engine never nests tables deeper, nor lists further in, than counted: pages that once
    // made it (tables side by side where the engine moves each into the one before, a table in a
    // head, which it loses count of), then pages made at random of pieces that nest, with the
    // engine's own ways of closing and opening elements (cells without rows, paragraphs around
    // tables, unclosed items, tags it reads in other ways).
    void theEngineNestsNoDeeperThanCounted() {
        const std::string table = "<table><tr><td>x</td></tr></table>";
        const struct {
            const char* what;
            std::string page;
        } once[] = {
            {"tables in a row after its cells",
             "<table><tr><td></td>" + repeated(table, 20) + "</tr></table>"},
            {"tables in a table", "<table><tr><td></td></tr>" + repeated(table, 20) + "</table>"},
            {"tables in a caption",
             "<table><tr><td></td></tr><caption>" + repeated(table, 20) + "</caption></table>"},
            {"a table in a head",
             "<table><tr><td><table><tr><td><table><tbody><tr><td><table><tr><td><table><tr><td><head><table>"
             "</table></head></td><td>" +
                 table + table + "</td></tr><tbody><tr><td><hr>" + table +
                 "</td></tr></tbody></table></td></tr></table></td></tr></tbody></table></td></tr></table></"
                 "td>"
                 "</tr></table>"},
        };
        const HtmlLimits six{.maxTableDepth = 6};
        for (const auto& c : once) {
            QTextDocument doc;
            doc.setHtml(QString::fromStdString(simplifyHtml(c.page, six).html));
            QVERIFY2(tableDepth(doc.rootFrame()) <= int(six.maxTableDepth), c.what);
        }

        const HtmlLimits limits;
        // Mostly pieces that nest, so that most pages reach the limits.
        const char* opening[] = {"<table><tr><td>",
                                 "<table><td>",
                                 "<p><table><tr><th>",
                                 "<td><table>",
                                 "<tbody><tr><td>",
                                 "<caption><table><tr><td>",
                                 "<p>",
                                 "<div>",
                                 "<ul><li>",
                                 "<ol><li>",
                                 "<li>",
                                 "<dl><dt>",
                                 "<dd>",
                                 "<b>",
                                 "<span>",
                                 "<blockquote>",
                                 "<center>",
                                 "<h1>",
                                 "<head>",
                                 "<body>",
                                 "<td/>",
                                 "< td>",
                                 "<TD>",
                                 "<tr>",
                                 "<thead><tr><td>",
                                 "<tfoot>",
                                 "<table/>",
                                 "<tr/>",
                                 "<table border=1><tr><td>",
                                 "<ul>",
                                 "<ol>",
                                 "<dl>",
                                 "<p><b>",
                                 "<xmp>",
                                 "<textarea>",
                                 "<div><table><tr><td>"};
        const char* others[] = {"</td>",
                                "</tr>",
                                "</table>",
                                "</p>",
                                "</div>",
                                "</li>",
                                "</ul>",
                                "</b>",
                                "x",
                                " y ",
                                "<br>",
                                "<hr>",
                                "<!-- x -->",
                                "<td colspan=3>",
                                "<p/>",
                                "</tbody>",
                                "</caption>",
                                "</head>",
                                "</td></tr></table>",
                                "</xmp>",
                                "</textarea>",
                                "</thead>",
                                "</dl>",
                                "</ol>",
                                "</body>",
                                "</html>"};
        QRandomGenerator random(36);
        int flattened = 0;
        for (int page = 0; page < 300; ++page) {
            std::string html;
            const int length = 200 + static_cast<int>(random.bounded(3000));
            for (int i = 0; i < length; ++i)
                html += random.bounded(10) < 8 ? opening[random.bounded(static_cast<int>(std::size(opening)))]
                                               : others[random.bounded(static_cast<int>(std::size(others)))];
            const SimplifiedHtml simple = simplifyHtml(html, limits);
            flattened += simple.flattened;
            QTextDocument doc;
            doc.setHtml(QString::fromStdString(simple.html));
            QVERIFY2(tableDepth(doc.rootFrame()) <= int(limits.maxTableDepth), html.c_str());
            QVERIFY2(deepestListIndent(doc) <= int(limits.maxDepth), html.c_str());
        }
        QVERIFY2(flattened > 200, qPrintable(QString::number(flattened)));
    }

    // The way a user gets there: as root (here: with the sandbox switched off), a file of 10,000
    // nested tables, one of 50 MB and one of 20,000 pictures of 100,000 pixels are selected with
    // the preview on; the window lives on.
    void theWindowShowsHostilePages() {
        ScopedEnvironment noSandbox("QTWEBENGINE_DISABLE_SANDBOX", "1");
        TempTree data{TempTree::ProgramDataFolder};
        TempTree files;
        files.writeText("deep.html", repeated("<table><tr><td>", 10000) + "deepest");
        files.writeText("huge.html",
                        repeated("<p>A paragraph with some words in it to lay out.</p>\n", 1'000'000));
        files.writeText("pictures.html", repeated("<img width=100000 height=100000>\n", 20'000));
        writeSetting("Optionen", "FilePreview", "1", settingsFilePath());
        MainWindow::Setup s;
        s.portable = true;
        MainWindow w(s);
        w.resize(1000, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        FileListController& list = *w.fileList();
        list.showFolder(files.root(), false);
        const struct {
            const char* file;
            std::vector<QString> says;
        } shown[] = {
            {"deep.html", {kFlattened}},
            {"huge.html",
             {QStringLiteral("[Die Datei ist größer als 4 MB; angezeigt wird nur ihr Anfang.]"), kCut}},
            {"pictures.html", {kCut}},
        };
        for (const auto& f : shown) {
            bool found = false;
            for (std::size_t r = 0; r < list.list().size(); ++r)
                if (list.list().at(r).name == f.file) {
                    list.view().setCurrentIndex(list.model().index(static_cast<int>(r), 0));
                    w.preview()->showSelectedFile(true);
                    QTRY_VERIFY(!w.preview()->reading());
                    found = true;
                }
            QVERIFY(found);
            auto* view = qobject_cast<QTextBrowser*>(w.preview()->webViewer());
            QVERIFY(view && view->isVisible());
            layOutAll(*view);
            for (const QString& line : f.says)
                QVERIFY2(view->toPlainText().contains(line), f.file);
        }
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(OfflineHtmlViewTest)
#include "OfflineHtmlViewTest.moc"
