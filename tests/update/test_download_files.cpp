// Performing Update against the test update server, as the view of its run: files staged as
// "_u" copies with their progress, the list's refusals before the dialog shows, the caption of
// a short transfer, messages that keep the dialog open, the close box and Esc. The run's own rules
// are tested without a window in test_file_download.cpp.
#include "DownloadFilesFixture.h"
#include "widgets/DesignFont.h"

#include <QTest>
#include <fstream>

namespace kurvo::test {
namespace {

TEST_F(DownloadFiles, TheDialogIsLaidOutAsDesigned) {
    frmDownloadFiles dialog(nullptr, program, prompts, updates);
    EXPECT_EQ(dialog.windowTitle(), "Performing Update...");
    EXPECT_EQ(dialog.size(), QSize(312, 103));
    const auto* doingNow = dialog.findChild<QLabel*>("lblDoingNow");
    const auto* fileName = dialog.findChild<QLabel*>("lblFileName");
    const auto* bar = dialog.findChild<SkinProgressBar*>("pbPercentage");
    EXPECT_EQ(doingNow->geometry(), QRect(8, 8, 289, 17));
    EXPECT_EQ(doingNow->text(), "Downloading File:");
    EXPECT_EQ(fileName->geometry(), QRect(8, 32, 297, 33));
    EXPECT_TRUE(fileName->text().isEmpty());
    EXPECT_TRUE(fileName->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(bar->geometry(), QRect(8, 80, 297, 12));
    EXPECT_EQ(bar->Max(), 1);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(bar->Skin(), 0);
    EXPECT_EQ(doingNow->font(), DesignFont()) << "the design's font, as every dialog has";
    EXPECT_TRUE(messages.empty());
}

TEST_F(DownloadFiles, TwoFilesArriveAsCopiesBesideTheOldOnesWithTheirProgress) {
    const std::string big = Bytes(1 << 20);
    Offer("small.txt", "new small");
    Offer("big.dat", big);
    WriteFile(folder.Path() / "small.txt", "old small");

    EXPECT_EQ(Run("small.txt<$>big.dat"), QDialog::Accepted);

    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
    EXPECT_EQ(server->RequestLines(), Requests({"small.txt", "big.dat"}));
    EXPECT_EQ(FileNames(folder.Path()),
              (std::set<std::string>{".kurvo-update", "small.txt", "small.txt_u", "big.dat_u"}));
    EXPECT_EQ(ReadFile(folder.Path() / "small.txt"), "old small");
    EXPECT_EQ(ReadFile(folder.Path() / "small.txt_u"), "new small");
    EXPECT_TRUE(ReadFile(folder.Path() / "big.dat_u") == big);
    EXPECT_TRUE(program.UpdateReady);
    EXPECT_EQ(caption, "=");
    EXPECT_EQ(lblDoingNow, "Update Completed!");

    // The big file's progress: several steps, each text matching the bar it stands beside.
    std::vector<Shown> steps;
    for (const Shown& s : shown)
        if (s.FileName.startsWith("big.dat")) steps.push_back(s);
    ASSERT_GE(steps.size(), 3u);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Shown& s = steps[i];
        EXPECT_EQ(s.Max, static_cast<int32_t>(big.size()));
        if (i > 0) {
            EXPECT_GT(s.Value, steps[i - 1].Value);
        }
        const auto percent = static_cast<int>(std::nearbyint(100.0 * s.Value / s.Max));
        EXPECT_EQ(s.FileName, QString("big.dat\n%1% (%2/%3)").arg(percent).arg(s.Value).arg(s.Max));
    }
    EXPECT_EQ(steps.back().FileName, QString("big.dat\n100% (1048576/1048576)"));
    EXPECT_EQ(steps.front().Caption, "=") << "the first file completed before";
}

// The process's peak resident size so far, in kB.
long PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

TEST_F(DownloadFiles, AFastBigFileArrivesWithoutItsPiecesPilingUpInMemory) {
    // Written in pieces, so that the test itself never holds the file.
    const uintmax_t size = uintmax_t{96} << 20;
    {
        fs::create_directories(server->Answers() / "1.0.1");
        std::ofstream out(server->Answers() / "1.0.1" / "big.dat.bin", std::ios::binary);
        const std::string piece = Bytes(1 << 20);
        for (uintmax_t written = 0; written < size; written += piece.size())
            out << piece;
    }
    const long before = PeakMemory();

    EXPECT_EQ(Run("big.dat"), QDialog::Accepted);

    EXPECT_EQ(fs::file_size(folder.Path() / "big.dat_u"), size);
// The sanitizers keep freed memory aside (ASan) or add shadow memory for each fresh block (TSan),
// so there the peak says nothing.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(PeakMemory(), before + 32 * 1024) << "kB";
#else
    (void)before;
#endif
}

TEST_F(DownloadFiles, ListsOfOneFileAfterBlankEntriesCloseOnceItHasArrived) {
    for (const char* list : {"one.txt", " <$>  <$><$>one.txt"}) {
        SCOPED_TRACE(list);
        server.emplace();
        updates.BaseURL = server->BaseURL();
        Offer("one.txt", "one");
        program.UpdateReady = false;

        EXPECT_EQ(Run(list), QDialog::Accepted);

        EXPECT_EQ(server->RequestLines(), Requests({"one.txt"}));
        EXPECT_EQ(ReadFile(folder.Path() / "one.txt_u"), "one");
        EXPECT_TRUE(program.UpdateReady);
        EXPECT_EQ(caption, "=");
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(DownloadFiles, AnIncorrectListIsReportedAndNothingFetched) {
    const QString message = "Incorrect file list!|16|The list of files to be downloaded is "
                            "incorrectly populated!\r\n" +
                            ContactLine();
    const char* lists[] = {"",          "   ",         " <$>  ", "sub/file.txt", "ok.txt<$>a\\b",
                           "ok.txt<$>", "ok.txt<$>..", ".",      "tab\there",    " <$>a/b"};
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        messages.clear();
        shown.clear();

        EXPECT_EQ(Run(list), QDialog::Rejected);

        EXPECT_EQ(messages, std::vector<QString>{message});
        EXPECT_TRUE(shown.empty()) << "the dialog was shown";
    }
    EXPECT_TRUE(server->RequestLines().empty());
    EXPECT_TRUE(FileNames(folder.Path()).empty());
    EXPECT_FALSE(program.UpdateReady);
}

TEST_F(DownloadFiles, AShortTransferIsFetchedAgain) {
    Offer("short.txt", "0123456789");
    server->Lengths("1.0.1/short.txt.bin", {"25", "10"});

    EXPECT_EQ(Run("short.txt"), QDialog::Accepted);

    EXPECT_EQ(server->RequestLines(), Requests({"short.txt", "short.txt"}));
    EXPECT_TRUE(
        std::any_of(shown.begin(), shown.end(), [](const Shown& s) { return s.Caption == "<>"; }));
    EXPECT_EQ(caption, "=");
    EXPECT_EQ(ReadFile(folder.Path() / "short.txt_u"), "0123456789");
    EXPECT_TRUE(program.UpdateReady);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DownloadFiles, AFileThatNeverArrivesWholeIsGivenUpAfterThreeAttempts) {
    Offer("first.txt", "first");
    Offer("short.txt", "0123456789");
    server->Lengths("1.0.1/short.txt.bin", {"25"});
    bool openAfterMessage = false;

    Run("first.txt<$>short.txt", [&](frmDownloadFiles& dialog) {
        if (messages.empty()) return;
        openAfterMessage = dialog.isVisible();
        dialog.close();
    });

    EXPECT_EQ(server->RequestLines(),
              Requests({"first.txt", "short.txt", "short.txt", "short.txt"}));
    EXPECT_EQ(messages, std::vector<QString>{"Error!|16|The file 'short.txt' did not arrive whole "
                                             "in 3 attempts!\r\n" +
                                             ContactLine()});
    EXPECT_TRUE(openAfterMessage);
    EXPECT_EQ(caption, "<>");
    EXPECT_TRUE(FileNames(folder.Path()).empty());
    EXPECT_FALSE(program.UpdateReady);
}

TEST_F(DownloadFiles, AServerErrorDuringTheSecondFileStopsTheRunWithNothingLeft) {
    Offer("first.txt", "first");
    Offer("second.txt", Bytes(5000));
    server->Hold("1.0.1/second.txt.bin");
    bool openAfterMessage = false;

    Run("first.txt<$>second.txt", [&](frmDownloadFiles& dialog) {
        if (server && server->RequestLines().size() == 2) server.reset(); // the server goes down
        const bool failed = std::any_of(messages.begin(), messages.end(), [](const QString& m) {
            return m.startsWith("Error!|16|An error occured!\r\n");
        });
        if (!failed) return;
        openAfterMessage = dialog.isVisible();
        dialog.close();
    });

    // The cut connection brought an empty answer without a Content-Length, which the bar is
    // not handed; it was fetched again from a server that is gone.
    EXPECT_EQ(messages,
              std::vector<QString>{"Error!|16|An error occured!\r\n10061 - Connection refused."});
    EXPECT_TRUE(openAfterMessage);
    EXPECT_TRUE(FileNames(folder.Path()).empty());
    EXPECT_FALSE(program.UpdateReady);
}

TEST_F(DownloadFiles, TheCloseBoxOrEscDuringATransferCancelsItAndLeavesNothing) {
    struct Moment {
        const char* What;
        bool Hold;
        bool Esc;
    };
    for (const Moment moment :
         {Moment{"closed awaiting the answer", true, false},
          Moment{"closed receiving", false, false}, Moment{"Esc receiving", false, true}}) {
        SCOPED_TRACE(moment.What);
        server.emplace();
        updates.BaseURL = server->BaseURL();
        Offer("big.dat", Bytes(4 << 20));
        if (moment.Hold) server->Hold("1.0.1/big.dat.bin");
        shown.clear();

        const int result = Run("big.dat", [&](frmDownloadFiles& dialog) {
            const bool started =
                moment.Hold ? server->RequestLines().size() == 1 : !shown.back().FileName.isEmpty();
            if (!started) return;
            if (moment.Esc)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        });
        server->Release("1.0.1/big.dat.bin");
        WaitUntil([] { return false; }, 300); // anything still under way would show now

        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(server->RequestLines(), Requests({"big.dat"}));
        EXPECT_TRUE(FileNames(folder.Path()).empty());
        EXPECT_FALSE(program.UpdateReady);
    }
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace kurvo::test
