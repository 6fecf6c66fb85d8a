// Preloaded into an installed Kurvo.exe: once the main window is up it chooses File > Exit, as a
// person would, so the exit sequence runs without a window manager. Before that it writes to
// $KURVO_TEST_REPORT the process id and what the window's icon is: its sizes, and whether its
// 32-pixel picture is the one in $KURVO_TEST_ICON.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

void Report(const QWidget& window) {
    QFile file(qEnvironmentVariable("KURVO_TEST_REPORT"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    QTextStream out(&file);
    const QIcon icon = window.windowIcon();
    out << "pid " << QCoreApplication::applicationPid() << "\nicon sizes";
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(),
              [](const QSize& a, const QSize& b) { return a.width() < b.width(); });
    for (const QSize& size : sizes)
        out << ' ' << size.width() << 'x' << size.height();
    const auto format = QImage::Format_ARGB32_Premultiplied;
    const bool same = icon.pixmap(32).toImage().convertToFormat(format) ==
                      QImage(qEnvironmentVariable("KURVO_TEST_ICON")).convertToFormat(format);
    out << "\nicon 32 " << (same ? "same" : "differs") << '\n';
}

void ChooseExitOnceShown() {
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* exit = window->findChild<QAction*>("mnuExit");
            if (!exit || !window->isVisible()) continue;
            Report(*window);
            exit->trigger();
            return;
        }
        QCoreApplication::exit(3); // no main window with an Exit item: the test sees this code
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(ChooseExitOnceShown)
