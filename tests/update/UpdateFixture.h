#pragma once
// What the update dialog tests share: a real update server on 127.0.0.1 and the update source
// the dialogs are handed, whose base URL points at it, a main window stand-in with an icon, and the
// scripted prompts that record the message boxes the user was shown (answered by a rule the test
// may change).
#include "DialogDriver.h"
#include "ScriptedPrompts.h"
#include "UpdateServer.h"
#include "net/NetQtDriver.h"
#include "net/modNetSocket.h"
#include "update/InstalledProgram.h"
#include "update/UpdateRequests.h"
#include "update/UpdateSource.h"
#include "widgets/MsgBox.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kurvo::test {

struct Box {
    QString text;
    int style;
    QString title;
    bool operator==(const Box&) const = default;
};
inline void PrintTo(const Box& box, std::ostream* out) {
    *out << "{\"" << box.text.toStdString() << "\", " << box.style << ", \""
         << box.title.toStdString() << "\"}";
}

class UpdateFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        UseNetworkInGui(prompts);
        updates.BaseURL = server.BaseURL();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setWindowIcon(QIcon(QPixmap(32, 32)));
        prompts.AnswerMessage = [this](const QString& text, int style, const QString& title) {
            boxes.push_back({text, style, title});
            return reply ? reply(boxes.back()) : vbOK;
        };
    }
    void TearDown() override {
        modNetSocket::SetMessageBoxHook(nullptr);
        mainWindow.reset(); // takes a hidden login dialog with it
    }

    bool WaitForBoxes(size_t count) {
        return WaitUntil([&] { return boxes.size() >= count; }, 10000);
    }
    // A base URL, and a port, where nothing listens any more.
    static std::string DeadBaseURL() {
        const UpdateServer gone;
        return gone.BaseURL();
    }
    static int DeadPort() {
        const UpdateServer gone;
        return gone.Port();
    }
    static std::string Contact() { return DeveloperContact(); }
    // What the download says of a list it refuses, before it shows at all.
    static Box IncorrectList() {
        return {QString::fromStdString("The list of files to be downloaded is incorrectly "
                                       "populated!\r\nPlease contact the developer at '" +
                                       Contact() + "'!"),
                vbCritical, "Incorrect file list!"};
    }

    UpdateServer server;
    InstalledProgram program;
    ScriptedPrompts prompts;
    UpdateSource updates = BuiltInUpdateSource();
    std::unique_ptr<QWidget> mainWindow;
    std::vector<Box> boxes;
    std::function<int(const Box&)> reply;
};

template <class W> W* Child(QWidget* parent, const char* name) {
    W* child = parent->findChild<W*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

} // namespace kurvo::test
