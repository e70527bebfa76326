// Entry point. The "-s" export runs without a QApplication, so it needs no display.
#include "app/ProgramStart.h"

#include <QApplication>
#include <QLabel>
#include <clocale>

int main(int argc, char** argv) {
    return Main(argc, argv, [&] {
        QApplication app(argc, argv);
        // Qt sets the user's locale for everything; the C library keeps "." for its own number
        // conversions.
        std::setlocale(LC_NUMERIC, "C");
        QLabel label("Quolmar");
        label.show();
        return app.exec();
    });
}
