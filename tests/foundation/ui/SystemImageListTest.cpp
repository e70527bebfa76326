// Type names and icon indexes by file name only: content never decides, a FIFO is never opened,
// each type gets one index, and a numeric key is the index itself.
#include "foundation/ui/SystemImageList.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTest>
#include <sys/stat.h>

class SystemImageListTest : public QObject {
    Q_OBJECT

    static std::string comment(const char* mime) {
        return QMimeDatabase().mimeTypeForName(mime).comment().toStdString();
    }

private slots:
    void typesComeFromTheNameOnly() {
        TempTree dir;
        const QString lying = QString::fromStdString(dir.path("picture.txt"));
        QFile f(lying);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n"); // an image by its content
        f.close();
        const QString script = QString::fromStdString(dir.path("noext"));
        QFile s(script);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write("#!/bin/sh\necho hi\n");
        s.close();
        const QString pipe = QString::fromStdString(dir.path("pipe.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0); // opening it would block

        SystemImageList images;
        std::string type;
        const int text = images.iconIndex(lying.toStdString(), true, &type);
        QCOMPARE(type, comment("text/plain"));
        QCOMPARE(images.typeName("other.txt"), comment("text/plain"));
        QCOMPARE(images.indexOfFileName("other.txt"), text); // one index per type

        QCOMPARE(images.iconIndex(script.toStdString(), true, &type), SystemImageList::kUnknownType);
        QCOMPARE(type, std::string());

        const int png = images.iconIndex(pipe.toStdString(), true, &type);
        QCOMPARE(type, comment("image/png"));
        QCOMPARE(images.indexOfFileName("other.png"), png);

        // The last component decides, with the patterns of several dots.
        QCOMPARE(images.typeName("/a.b/archive.tar.gz"),
                 comment(QMimeDatabase()
                             .mimeTypesForFileName(QStringLiteral("archive.tar.gz"))
                             .first()
                             .name()
                             .toLatin1()
                             .constData()));
    }

    void numbersAndUnknownIndexes() {
        SystemImageList images;
        QCOMPARE(images.iconIndex("5"), 5);
        QCOMPARE(images.indexOfFileName("5"), SystemImageList::kUnknownType); // a file named "5"
        QVERIFY(images.iconOf(4711).isNull());
        images.indexOfFileName("a.txt");
        images.clear();
        QVERIFY(images.iconOf(1).isNull()); // the index of "a.txt" is given out no more
    }
};

QTEST_MAIN(SystemImageListTest)
#include "SystemImageListTest.moc"
