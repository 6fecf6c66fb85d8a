// A Qt Widgets hello-world: the yardstick for the program's start-up to its first shown window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel hello("Hello, world");
    hello.show();
    return QApplication::exec();
}
