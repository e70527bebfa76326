#pragma once
// A desktop backend for window tests that records what would have gone out to the desktop and
// starts nothing: opened addresses, started programs, portal requests, items shown in the file
// manager, the applications offered for choosing and the messages. Each answer can be set; the
// desktop entries and association lists are looked up in vars, never in the real environment.
#include "foundation/ui/DesktopServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <string>
#include <vector>

class RecordingDesktopBackend : public DesktopBackend {
public:
    std::map<std::string, std::string> vars; // XDG_* and HOME as environment()
    QList<QUrl> opened;
    bool openResult = true;
    struct Start {
        QString program;
        QStringList arguments;
        QString folder;
    };
    QList<Start> started;
    QStringList portalFiles;
    bool portalResult = false; // no portal: our own chooser is asked
    QList<QStringList> shown;
    bool showResult = true;
    QStringList offered; // the ids of the applications the chooser was given
    int choice = 0;      // the chooser's answer; -1: cancelled
    QStringList informed;

    bool openUrl(const QUrl& url) override {
        opened << url;
        return openResult;
    }
    bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) override {
        started << Start{program, arguments, folder};
        return true;
    }
    bool portalOpenFile(const std::string& path) override {
        portalFiles << QString::fromStdString(path);
        return portalResult;
    }
    bool showItems(const QStringList& uris) override {
        shown << uris;
        return showResult;
    }
    int chooseApplication(const QString&, const std::vector<ApplicationChoice>& choices, QWidget*) override {
        for (const ApplicationChoice& c : choices)
            offered << c.id;
        return choice;
    }
    void inform(const QString& text, QWidget*) override { informed << text; }
    EnvLookup environment() const override {
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};
