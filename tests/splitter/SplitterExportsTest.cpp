#include <QLibrary>
#include <QTest>

class SplitterExportsTest : public QObject {
    Q_OBJECT
private slots:
    void exportsTheFourEntryPoints() {
        QLibrary lib(qEnvironmentVariable("QUOLMAR_BUILD_DIR") + "/libvexdal.so");
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        for (const char* name :
             {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
            QVERIFY2(lib.resolve(name), name);
    }
};

QTEST_MAIN(SplitterExportsTest)
#include "SplitterExportsTest.moc"
