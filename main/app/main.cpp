// Kurvo: draws the graphs of y = f(X) for thirteen formula slots. It takes no command line.
#include "app/frmMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kurvo");
    kurvo::frmMain window;
    window.Load();
    return QApplication::exec();
}
