// Kurvo: draws the graphs of y = f(X) for thirteen formula slots. It takes no command line.
#include "app/ExitSignals.h"
#include "app/ShellPrompts.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace {

// The program's icon at every size it is drawn in, the same picture the desktop's menu shows.
QIcon ProgramIcon() {
    QIcon icon;
    const QDir sizes(":/icons");
    for (const QString& name : sizes.entryList(QDir::Files))
        icon.addFile(sizes.filePath(name));
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kurvo");
    // Lets a desktop match the windows to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(KURVO_APP_ID);
    // Every dialog of the program asks the user through this one object.
    kurvo::ShellPrompts prompts;
    kurvo::frmMain window(prompts);
    // A log-out or a closed terminal ends the program as its Exit command does, with the exit
    // sequence, also from inside a dialog.
    const auto exitSignals = kurvo::EndOnExitSignals(window);
    window.Load();
    // Answered in an event pass of start-up's (its message box): Load ran the exit sequence,
    // and the loop's end the answer asked for was lost before the loop began.
    if (exitSignals->Answered()) return 0;
    // After the window is shown, as reading the pictures of every size takes several
    // milliseconds; the window and the dialogs have it before anything is painted.
    QApplication::setWindowIcon(ProgramIcon());
    return QApplication::exec();
}
