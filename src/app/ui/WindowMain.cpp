#include "app/ui/WindowMain.h"

#include "app/ui/MainWindow.h"
#include "app/ui/SingleInstance.h"
#include "foundation/desktop/SystemFacts.h"
#include "foundation/errors/Logs.h"
#include "foundation/errors/Trap.h"
#include "foundation/report/ExceptionFilter.h"
#include "foundation/report/Reporting.h"
#include "foundation/settings/ProgramGlobals.h"
#include "foundation/settings/Translation.h"
#include "foundation/ui/DialogErrorSink.h"
#include "foundation/ui/ErrorDialog.h" // DialogErrorSink.h needs it complete
#include "scan/StopStatus.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStringList>
#include <QTranslator>

#include <clocale>
#include <memory>
#include <unistd.h>

std::vector<std::string> restartArguments(long processId) {
    return {"-RESTART", std::to_string(processId)};
}

namespace {

// Starts the program file again, detached, with the restart arguments.
void restartProgram() {
    trap({.routine = "Form_Unload", .module = "frmMain"}, [] {
        QStringList args;
        for (const std::string& a : restartArguments(static_cast<long>(::getpid())))
            args << QString::fromStdString(a);
        const QString program = QFile::decodeName(QByteArray::fromStdString(programFilePath()));
        if (!QProcess::startDetached(program, args))
            logDebugEntry("Form_Unload: restart failed", {programFilePath()});
    });
}

} // namespace

bool installQtTranslations(int languageId) {
    const char* code = nullptr;
    switch (languageId) {
    case kLanguageGerman:
        code = "de";
        break;
    case kLanguageItalian:
        code = "it";
        break;
    case kLanguageDutch:
        code = "nl";
        break;
    case kLanguageRussian:
        code = "ru";
        break;
    case kLanguageSwedish:
        code = "sv";
        break;
    default:
        break; // English: Qt's own texts
    }
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (!code) return false;
    auto* translator = new QTranslator(qApp);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_XX" gathers every Qt module's texts; some languages have only the base module's.
    for (const char* prefix : {"qt_", "qtbase_"})
        if (translator->load(QString::fromLatin1(prefix) + QString::fromLatin1(code), folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return true;
        }
    delete translator;
    return false;
}

int runWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt sets the user's locale for everything; the C library keeps "." for its own number
    // conversions.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Quolmar"));
    installQtTranslations(currentLanguage());

    // The options are read once, here: the single-instance test and the window share them.
    Options options;
    readOptions(options, OptionKeys::All, settingsFilePath());
    const SingleInstance::Start start = SingleInstance::startOfProcess(argc, argv, options);
    auto instance = std::make_unique<SingleInstance>();
    if (instance->start(start) != SingleInstance::Outcome::OwnWindow) return 0; // another window took over

    setReportStopProvider([] { return stopStatus().load(); });
    setCrashStopSource(&stopStatus()); // read by the crash report at the fault itself
    // Reports during the load have no window yet to stand over.
    installWindowErrorReporting(nullptr);

    int status = 0;
    {
        MainWindow::Setup setup;
        setup.arguments = start.arguments;
        setup.workingFolder = start.workingFolder;
        setup.options = options;
        MainWindow window(setup);
        installWindowErrorReporting(&window);
        window.listenForHandOver(*instance);
        if (quitRequestedAfterError()) {
            status = 1; // the user ended the program from a report during the load
        } else {
            window.show();
            status = app.exec();
        }
        removeWindowErrorReporting();
        if (quitRequestedAfterError()) status = 1;
        const bool restart = window.restartOnUnload() && window.closed() && status == 0;
        // At the end: the catalogue goes, then the instance lock, then the new start.
        unloadCatalogue();
        instance.reset();
        if (restart) restartProgram();
    }
    setReportStopProvider(nullptr);
    setCrashStopSource(nullptr);
    return status;
}
