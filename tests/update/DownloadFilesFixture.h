#pragma once
// Performing Update shown against the test update server, with what it showed at every event
// pass and the messages it gave.
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "UpdateServer.h"
#include "net/NetQtDriver.h"
#include "update/UpdateRequests.h"
#include "update/UpdateSource.h"
#include "update/frmDownloadFiles.h"
#include "widgets/MsgBox.h"
#include "widgets/SkinProgressBar.h"

#include <QLabel>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace kurvo::test {

namespace fs = std::filesystem;

// What the dialog shows at one event pass.
struct Shown {
    QString Caption;
    QString FileName;
    int32_t Value = 0;
    int32_t Max = 0;
    bool operator==(const Shown&) const = default;
};

inline std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

inline QString ContactLine() {
    return "Please contact the developer at '" + QString::fromStdString(DeveloperContact()) + "'!";
}

// Calls back before every event the application handles, once at a time; a timer keeps events
// coming while the dialog waits for the network.
class PassObserver : public QObject {
  public:
    explicit PassObserver(std::function<void()> pass) : pass_(std::move(pass)) {
        QApplication::instance()->installEventFilter(this);
        tick_.start(1);
    }
    ~PassObserver() override { QApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (inPass_) return false;
        inPass_ = true;
        pass_();
        inPass_ = false;
        return false;
    }

  private:
    std::function<void()> pass_;
    QTimer tick_;
    bool inPass_ = false;
};

class DownloadFiles : public ::testing::Test {
  protected:
    DownloadFiles() {
        updates.BaseURL = server->BaseURL();
        program.AppFolder = folder.AsAppFolder();
        prompts.AnswerMessage = [this](const QString& text, int style, const QString& title) {
            messages.push_back(QString("%1|%2|%3").arg(title).arg(style).arg(text));
            return int{vbOK};
        };
    }

    void Offer(const std::string& name, const std::string& bytes) const {
        server->Answer("1.0.1/" + name + ".bin", bytes);
    }

    // Shows the dialog on the list; before every event it handles (nested passes included)
    // records what it shows and calls onPass. A dialog still open after the time limit is
    // closed and fails the test.
    int Run(const std::string& list, const std::function<void(frmDownloadFiles&)>& onPass = {}) {
        frmDownloadFiles dialog(nullptr, program, prompts, updates);
        dialog.strFileNames = list;
        dialog.strNewVer = "1.0.1";
        PassObserver observer([&] {
            const auto* bar = dialog.findChild<SkinProgressBar*>("pbPercentage");
            const Shown now{dialog.windowTitle(), dialog.findChild<QLabel*>("lblFileName")->text(),
                            bar->Value(), bar->Max()};
            if (shown.empty() || !(shown.back() == now)) shown.push_back(now);
            if (onPass && dialog.isVisible()) onPass(dialog);
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the dialog stayed open";
            dialog.close();
        });
        limit.start(20000);
        const int result = dialog.exec();
        lblDoingNow = dialog.findChild<QLabel*>("lblDoingNow")->text();
        caption = dialog.windowTitle();
        return result;
    }

    std::vector<std::string> Requests(std::initializer_list<const char*> names) const {
        std::vector<std::string> lines;
        for (const char* name : names)
            lines.push_back(std::string("GET /kurvo/1.0.1/") + name + ".bin HTTP/1.0");
        return lines;
    }

    NetQtDriver driver;
    std::optional<UpdateServer> server{std::in_place};
    TempFolder folder;
    InstalledProgram program;
    ScriptedPrompts prompts;
    UpdateSource updates = BuiltInUpdateSource();
    std::vector<QString> messages;
    std::vector<Shown> shown;
    QString lblDoingNow;
    QString caption;
};

} // namespace kurvo::test
