// Plays the user of the end-to-end update test: Kurvo's main window on the program folder
// given, with Kurvo.exe's answer to SIGTERM, SIGHUP and SIGINT, About > Update > login > review
// > Update against the update server, then the main window closed, which hands off to the
// updater and ends this process (status 0). Message boxes are answered by the scripted prompts
// the window is given in place of the program's own.
//
//   kurvo-update-driver FOLDER/ MESSAGES_FILE [--url BASE_URL] [--key PUBLIC_KEY] [--memory FILE]
//
// Every message box is answered OK and written to MESSAGES_FILE as "title|style|text"; after an
// "Error!" or "Update Error!" the download dialog is closed, as a person would; after "Server
// Error!" (the server's version is not newer) the driver ends at once with status 4. The About
// dialog's version label goes to stderr. BASE_URL and PUBLIC_KEY (a key list) stand for the
// update server and the publisher's keys built into the program; without them the program's
// own serve. --memory writes the process's peak resident
// size (VmHWM, in kB) once the window is idle and again at the end, as "idle N" and "peak N".
// A step that does not come in time ends the program with status 2; an update that is not ready
// after the download (a signal ended it, for one) closes the main window too and ends with
// status 3.
#include "ScriptedPrompts.h"
#include "app/ExitSignals.h"
#include "app/frmMain.h"
#include "update/UpdateKeys.h"
#include "update/UpdateRequests.h"
#include "update/UpdateSource.h"
#include "update/frmAbout.h"
#include "update/frmDownloadFiles.h"
#include "update/frmUpdate.h"
#include "update/frmUpdateReview.h"
#include "widgets/MsgBox.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "kurvo-update-driver: %s\n", what);
    std::_Exit(2);
}

void WaitFor(const std::function<bool()>& condition, const char* what) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000) Fail(what);
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Acts in the next modal dialog of type D once it shows. The dialog may open in an event loop
// nested deep below this call, so a timer looks for it from whatever loop runs.
template <class D> void WhenModal(std::function<void(D&)> act) {
    auto* look = new QTimer(QApplication::instance());
    QObject::connect(look, &QTimer::timeout, [look, act = std::move(act)] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) return;
        look->stop();
        look->deleteLater();
        act(*dialog);
    });
    look->start(20);
}

void Click(QWidget& dialog, const char* button) {
    dialog.findChild<QPushButton*>(button)->click();
}

std::string PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::to_string(std::stol(line.substr(6)));
    return "unknown";
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* usage = "usage: kurvo-update-driver FOLDER/ MESSAGES_FILE [--url BASE_URL] "
                        "[--key PUBLIC_KEY] [--memory FILE]";
    if (argc < 3) Fail(usage);
    std::ofstream memory;
    kurvo::UpdateSource updates = kurvo::BuiltInUpdateSource();
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) Fail(usage);
        if (option == "--url") {
            updates.BaseURL = argv[i + 1];
        } else if (option == "--key") {
            // As the build takes its key list: a blank one is an unsigned build.
            const std::string_view list = argv[i + 1];
            updates.Signed = list.find_first_not_of(" \t\r\n") != std::string_view::npos;
            const auto keys = kurvo::update::DecodePublicKeys(list);
            if (updates.Signed && !keys) Fail("--key: not a list of public keys");
            updates.Keys = keys.value_or(std::vector<kurvo::update::PublicKey>{});
        } else if (option == "--memory") {
            memory.open(argv[i + 1]);
        } else {
            Fail(usage);
        }
    }
    std::ofstream messages(argv[2]);
    kurvo::test::ScriptedPrompts prompts;
    prompts.AnswerMessage = [&](const QString& text, int style, const QString& title) {
        messages << QString("%1|%2|%3").arg(title).arg(style).arg(text).toStdString() << '\n';
        messages.flush();
        if (title == "Server Error!") std::_Exit(4);
        if (title == "Update Error!" || title == "Error!")
            WhenModal<kurvo::frmDownloadFiles>([](kurvo::frmDownloadFiles& d) { d.close(); });
        return int{kurvo::vbOK};
    };

    QTimer::singleShot(50000, [] { Fail("the update did not finish in time"); });
    kurvo::frmMain window(prompts, argv[1], updates);
    const auto exitSignals = kurvo::EndOnExitSignals(window);
    window.Load();
    QApplication::processEvents();
    memory << "idle " << PeakMemory() << std::endl;
    WhenModal<kurvo::frmAbout>([](kurvo::frmAbout& about) {
        std::fprintf(stderr, "kurvo-update-driver: About shows %s\n",
                     about.findChild<QLabel*>("lblVersion")->text().toUtf8().constData());
        WhenModal<kurvo::frmUpdate>([](kurvo::frmUpdate& login) {
            WhenModal<kurvo::frmUpdateReview>([](kurvo::frmUpdateReview& review) {
                // A review the program refuses closes its dialog with nothing to download.
                WaitFor([&] { return !review.FileListText().empty() || !review.isVisible(); },
                        "the review did not arrive");
                if (review.isVisible())
                    Click(review, "cmdUpdate"); // returns when the download dialog has closed
            });
            login.findChild<QLineEdit*>("txtUserName")->setText("kurvo");
            login.findChild<QLineEdit*>("txtPassword")->setText("secret");
            Click(login, "cmdOK");
        });
        Click(about, "cmdAutoUpdate"); // returns when the update flow is over
        Click(about, "cmdOK");
    });
    window.findChild<QAction*>("mnuAbout")->trigger();
    memory << "peak " << PeakMemory() << std::endl;
    const bool ready = window.Session().Program.UpdateReady;
    window.close(); // with an update ready, the hand-off ends the program here
    if (ready) Fail("the program did not end at the hand-off");
    std::fprintf(stderr, "kurvo-update-driver: the update is not ready\n");
    return 3;
}
