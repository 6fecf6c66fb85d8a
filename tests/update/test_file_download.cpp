// The download of a version's files without a window, against the test update server: what a
// run stages and the manifest it writes, the lists it refuses, the attempts at a file, and that
// every way a run ends short leaves nothing an updater could take.
#include "EngineFixture.h"
#include "RunCli.h"
#include "platform/PendingUpdate.h"
#include "platform/UpdateManifest.h"
#include "update/FileDownload.h"

#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace kurvo::test {
namespace {

namespace fs = std::filesystem;

// The bytes follow from the index alone, so two calls with one size give equal strings; tests
// count on that when they sign one copy and serve another. The value at i is the low byte of (i *
// 7919) >> 3: index 1 gives 989, stored as 221, and index 2 gives 1979, stored as 187. The pattern
// repeats after 2048 bytes.
std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) >> 3);
    return bytes;
}

// What the dialog would show, as lines; a hook runs at every piece.
struct RecordedView : FileDownload::View {
    void FileStarting(int32_t fileSize) override {
        Log.push_back("starting " + std::to_string(fileSize));
    }
    // How many pieces a body arrives in depends on the transfer, so pieces of one entry in a row
    // make a single line and the log can be compared exactly. The hook still runs at each piece,
    // after the line is logged, so it may read Log.back() to learn which file is arriving.
    void FileProgress(const std::string& entry, int32_t) override {
        if (Log.empty() || Log.back() != "piece of " + entry) Log.push_back("piece of " + entry);
        if (OnPiece) OnPiece();
    }
    void FileEnded(bool whole) override { Log.push_back(whole ? "=" : "<>"); }
    void UpdateCompleted() override { Log.push_back("completed"); }

    std::vector<std::string> Log;
    std::function<void()> OnPiece;
};

class FileRun : public EngineTest {
  protected:
    // The name is the entry as the file list has it; the server's path adds the version that Run
    // passes to Start and the ending .bin.
    void Offer(const std::string& name, const std::string& bytes) const {
        server->Answer("1.0.1/" + name + ".bin", bytes);
    }
    // The run works on the fixture's own prompts, view and ready flag, which is how a test sees
    // its effects. An empty key stands for an unsigned run, which asks for no .sig files.
    std::unique_ptr<FileDownload> Make(const std::string& key = "") {
        return std::make_unique<FileDownload>(Source(key), prompts, view, folder.AsAppFolder(),
                                              ready);
    }
    // Runs the list to its end: the update ready, or stopped (a message came, or onPiece ran
    // Stop). False when the list was refused.
    bool Run(const std::string& list, const std::string& key = "") {
        // The new object is built before the assignment destroys the previous one, so a test may
        // call Run several times.
        run = Make(key);
        if (!run->Start(list, "1.0.1")) return false;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns bool. A run that does not end is thus recorded as a failure, yet the method goes
        // on to return true.
        EXPECT_TRUE(PumpUntil([&] { return !run->Running(); })) << "the run did not end";
        return true;
    }
    // Names are given as they stand in the request, ending and escapes included:
    // "read%20me.txt.bin" for the entry "read me.txt".
    std::vector<std::string> Requests(std::initializer_list<const char*> names) const {
        std::vector<std::string> lines;
        for (const char* name : names)
            lines.push_back(Request(std::string("1.0.1/") + name));
        return lines;
    }
    // The whole content of the folder, so comparing it with a set also catches a file nobody
    // expected.
    std::set<std::string> Left() const { return FileNames(folder.Path()); }

    // Members are destroyed in reverse order. run stands last so that it goes first, while the
    // folder, the view and the flag it was given still exist.
    TempFolder folder;
    RecordedView view;
    bool ready = false;
    std::unique_ptr<FileDownload> run;
};

// Another process (a second Kurvo, an updater) that holds the program folder's lock until it
// goes.
class FolderHolder {
  public:
    explicit FolderHolder(const std::string& folder) {
        // Two one-way signals: the child sends one byte through ready once it has tried the lock;
        // release carries no data, and its closing tells the child to end.
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child must drop its own copy of release's write end. While that stayed open its
            // read below would never see the end of the pipe, and the destructor would wait for it
            // forever.
            close(ready[0]);
            close(release[1]);
            // Taken after the fork, so the lock belongs to the child and the test's own process
            // meets it as someone else's.
            const FolderLock lock(folder, true);
            const char held = lock.Held() ? 1 : 0;
            char end = 0;
            // The read blocks until the parent closes its end of release, and the child keeps the
            // lock for that long. If the parent cannot be told, the child ends at once.
            if (write(ready[1], &held, 1) == 1) (void)!read(release[0], &end, 1);
            // _exit leaves without running the exit handlers and destructors the child copied from
            // the test program, such as the fixture's, which would clean up things the parent
            // still uses.
            _exit(0);
        }
        // The parent gives up the child's ends. With ready's write end still open here, a child
        // that died before writing would leave the read below waiting forever.
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 0;
        // Blocks until the child has reported, so the lock's state is settled when the constructor
        // returns. A failed fork, an early end of the child or a refused lock leaves held_ false.
        held_ = pid_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~FolderHolder() {
        // Closing comes before waiting: it is what lets the child's read return. After a failed
        // pipe release_ is still -1, which close merely rejects.
        close(release_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool Held() const { return held_; }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// What CleanUpAtStart finds when a second Kurvo starts now, in a process of its own.
int StartInOtherProcess(const std::string& folder) {
    // A process of its own is needed because the run under test lives in this one, and the
    // question is what a stranger to its lock finds.
    const pid_t pid = fork();
    if (pid == 0) _exit(static_cast<int>(CleanUpAtStart(folder)));
    int status = 0;
    // The result travels as the exit status, which holds 0 to 255. -1 means that the fork or the
    // wait failed or that a signal ended the child, so it cannot be mistaken for a PendingUpdate
    // value.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                           : -1;
}

TEST_F(FileRun, EachFileIsStagedAndTheManifestNamesExactlyThemWithTheirSizesAndHashes) {
    const std::string big = Bytes(1 << 20);
    Offer("Kurvo.exe", big);
    Offer("read me.txt", "new text");
    // An installed file of the same name. The download must put its copy beside it under the
    // ending _u and leave this one as it is.
    WriteFile(folder.Path() / "read me.txt", "old text");

    // The blank entry in front of the first separator yields neither a request nor a manifest
    // entry. An empty entry at the end is another matter: the next test expects "ok.txt<$>" to be
    // refused.
    ASSERT_TRUE(Run(" <$>Kurvo.exe<$>read me.txt"));

    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(prompts.Shown.empty()) << prompts.Shown.front();
    EXPECT_EQ(server->RequestLines(), Requests({"Kurvo.exe.bin", "read%20me.txt.bin"}));
    EXPECT_EQ(Left(), (std::set<std::string>{".kurvo-update", "Kurvo.exe_u", "read me.txt",
                                             "read me.txt_u"}));
    EXPECT_EQ(ReadFile(folder.Path() / "read me.txt"), "old text");
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both megabyte strings on a
    // mismatch.
    EXPECT_TRUE(ReadFile(folder.Path() / "Kurvo.exe_u") == big);
    EXPECT_TRUE(ready);
    EXPECT_EQ(view.Log,
              (std::vector<std::string>{"starting 1048576", "piece of Kurvo.exe", "=", "starting 8",
                                        "piece of read me.txt", "=", "completed"}));
    const auto manifest = ReadManifest(folder.AsAppFolder());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->Version, "1.0.1");
    ASSERT_EQ(manifest->Entries.size(), 2u);
    for (const ManifestEntry& entry : manifest->Entries) {
        // The digest is taken again from the staged copy, so the manifest is held against what
        // lies on disk and not against what the server sent. The folder's string must end in a
        // separator, as the name is simply appended.
        const auto digest = DigestFile(folder.AsAppFolder() + entry.Name + "_u");
        ASSERT_TRUE(digest) << entry.Name;
        EXPECT_EQ(entry.Size, digest->Size) << entry.Name;
        EXPECT_EQ(entry.Hash, digest->Hash) << entry.Name;
        EXPECT_EQ(entry.Signature, "") << "unsigned";
    }
    EXPECT_EQ(manifest->Entries[0].Name, "Kurvo.exe");
    EXPECT_EQ(manifest->Entries[1].Name, "read me.txt");
}

TEST_F(FileRun, AListNamingAFileNoUpdateMayReplaceIsRefusedBeforeAnythingIsFetched) {
    const std::string refused = "Incorrect file list!|16|The list of files to be downloaded is "
                                "incorrectly populated!\r\n" +
                                ContactText();
    // Each list fails for one entry at least: nothing but blanks, a path or a dot name, a control
    // character, the settings file in whatever case, a name ending in _u like a staged copy, the
    // updater or the manifest itself, or one name twice. A good entry beside the bad one, as in
    // "ok.txt<$>..", does not save the list.
    const char* lists[] = {"",
                           "   ",
                           " <$>  ",
                           "sub/file.txt",
                           "a\\b",
                           "ok.txt<$>",
                           "ok.txt<$>..",
                           ".",
                           "tab\there",
                           "Config.XML",
                           "ok.txt<$>config.xml",
                           "CONFIG.xml",
                           "x_u",
                           "Kurvo.exe_u",
                           "KurvoUpdater.exe",
                           ".kurvo-update",
                           "a<$>a"};
    // Only the presence of this file counts; its text is no manifest. Together with the flag set
    // below it shows that a refusal comes before the point where a run discards the update already
    // waiting.
    WriteFile(folder.Path() / ".kurvo-update", "a pending update stays as it is");
    ready = true;
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        prompts.Shown.clear();

        EXPECT_FALSE(Run(list));

        EXPECT_EQ(prompts.Shown, std::vector<std::string>{refused});
    }
    EXPECT_TRUE(server->RequestLines().empty());
    EXPECT_EQ(Left(), std::set<std::string>{".kurvo-update"});
    EXPECT_TRUE(ready) << "unchanged";
    EXPECT_TRUE(view.Log.empty());
}

TEST_F(FileRun, AFileThatIsNotWholeIsFetchedAgainUpToThreeTimes) {
    struct Case {
        const char* what;
        std::function<void(const UpdateServer&)> script;
        // The requests for second.txt alone; first.txt adds one more in front of them.
        size_t requests;
        bool givenUp;
    };
    const std::string path = "1.0.1/second.txt.bin";
    const Case cases[] = {
        {"short once",
         [&](const UpdateServer& s) {
             // One Content-Length for each request in turn. The body has 10 bytes, so a promise of
             // 25 makes the first attempt short and the second one, with 10, whole. Where a list
             // has a single value, the expected three failures count on it serving the later
             // requests too.
             s.Lengths(path, {"25", "10"});
         },
         2, false},
        {"an error page, then the file",
         [&](const UpdateServer& s) {
             s.Statuses(path, {404, 200});
         },
         2, false},
        {"two server errors, then the file",
         [&](const UpdateServer& s) {
             s.Statuses(path, {500, 503, 200});
         },
         3, false},
        {"always short", [&](const UpdateServer& s) { s.Lengths(path, {"25"}); }, 3, true},
        {"no Content-Length", [&](const UpdateServer& s) { s.Lengths(path, {"none"}); }, 3, true},
        {"endless, without a Content-Length",
         [&](const UpdateServer& s) {
             // With neither a length nor an end to the body, an attempt ends only if the client
             // breaks it off. It counts as a file that is not whole and is tried again, unlike a
             // body that runs past a stated length.
             s.Lengths(path, {"none"});
             s.Endless(path);
         },
         3, true},
        {"always an error page", [&](const UpdateServer& s) { s.Statuses(path, {404}); }, 3, true},
        {"missing: the server's 404 page", [&](const UpdateServer& s) { s.Remove(path); }, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so that neither the scripted answers nor the logged requests
        // of the case before remain.
        server.emplace(BuiltInBasePath());
        Offer("first.txt", "first");
        Offer("second.txt", "0123456789");
        c.script(*server);
        prompts.Shown.clear();
        // A case that succeeded leaves the flag true, which would hide whether this run set it.
        ready = false;

        ASSERT_TRUE(Run("first.txt<$>second.txt"));

        std::vector<std::string> expected = Requests({"first.txt.bin"});
        expected.insert(expected.end(), c.requests, Request(path));
        EXPECT_EQ(server->RequestLines(), expected);
        EXPECT_EQ(ready, !c.givenUp);
        if (c.givenUp) {
            EXPECT_EQ(prompts.Shown,
                      std::vector<std::string>{"Error!|16|The file 'second.txt' did not arrive "
                                               "whole in 3 attempts!\r\n" +
                                               ContactText()});
            // The first case given up starts with the folder still holding the update staged by
            // the case before, so an empty folder shows that this went as well.
            EXPECT_TRUE(Left().empty()) << "the first file's copy went with the run";
        } else {
            EXPECT_TRUE(prompts.Shown.empty());
            EXPECT_EQ(ReadFile(folder.Path() / "second.txt_u"), "0123456789");
            EXPECT_EQ(Left(),
                      (std::set<std::string>{".kurvo-update", "first.txt_u", "second.txt_u"}));
        }
    }
}

TEST_F(FileRun, ABodyPastItsBoundOrAFailedTransferStopsTheRunAtOnceWithOneMessage) {
    struct Case {
        const char* what;
        std::function<void(std::optional<UpdateServer>&)> script;
        std::string message;
    };
    const std::string path = "1.0.1/second.dat.bin";
    const Case cases[] = {
        {"past its Content-Length",
         [&](std::optional<UpdateServer>& s) { s->Lengths(path, {"100"}); },
         "Error!|16|An error occured!\r\n12184 - The response is longer than its "
         "Content-Length."},
        {"endless, past its Content-Length",
         [&](std::optional<UpdateServer>& s) {
             // The offered body has 1 << 16 = 65536 bytes. It passes a length of 100 by itself,
             // but a length of 100000 only because the server goes on sending.
             s->Lengths(path, {"100000"});
             s->Endless(path);
         },
         "Error!|16|An error occured!\r\n12184 - The response is longer than its "
         "Content-Length."},
        {"the server gone", [&](std::optional<UpdateServer>& s) { s.reset(); },
         "Error!|16|An error occured!\r\n10061 - Connection refused."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.emplace(BuiltInBasePath());
        Offer("first.txt", "first");
        Offer("second.dat", Bytes(1 << 16));
        prompts.Shown.clear();
        // The server changes while the first file arrives, so the first file has been answered
        // normally and the fault meets the second. The hook may run more than once, and the
        // scripts can be repeated without changing the outcome.
        view.OnPiece = [&] {
            if (view.Log.back() == "piece of first.txt") c.script(server);
        };

        ASSERT_TRUE(Run("first.txt<$>second.dat"));

        // Exactly one message: unlike a short file, these ends are not tried again until the
        // attempts are used up.
        EXPECT_EQ(prompts.Shown, std::vector<std::string>{c.message});
        EXPECT_TRUE(Left().empty());
        EXPECT_FALSE(ready);
    }
}

TEST_F(FileRun, RunsEndedShortAtAnyPointLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<void()> hold;    // where the run is held
        std::function<bool()> reached; // true once it is there
        bool destroy;                  // ended by the object going rather than by Stop
    };
    const auto temporaryCopies = [&] {
        size_t count = 0;
        for (const std::string& name : Left())
            count += name.starts_with(".kurvo-download-") ? 1 : 0;
        return count;
    };
    // The points are told by what the server or the view has seen. In the second case the server
    // stops after 30000 of 100000 bytes. In the third the requests are first.txt's .bin and .sig,
    // then second.dat's .bin and .sig, so the fourth is the signature being held.
    const Case cases[] = {
        {"awaiting the first file", [&] { server->Hold("1.0.1/first.txt.bin"); },
         [&] { return server->RequestLines().size() == 1; }, false},
        {"in the middle of the second file",
         [&] { server->PauseAfter("1.0.1/second.dat.bin", 30000); },
         [&] { return !view.Log.empty() && view.Log.back() == "piece of second.dat"; }, true},
        {"while the second file's signature arrives", [&] { server->Hold("1.0.1/second.dat.sig"); },
         [&] { return server->RequestLines().size() == 4; }, false},
    };
    const std::string key = CliKeygen(folder.Path() / "publisher.key");
    const auto sign = [&](const std::string& name, const std::string& bytes) {
        // The file to sign lies in the program folder only for the moment of signing; left there
        // it would upset the listings below.
        const fs::path file = folder.Path() / "to-sign";
        WriteFile(file, bytes);
        server->Answer("1.0.1/" + name + ".sig",
                       CliSign(folder.Path() / "publisher.key", "1.0.1", name, file));
        fs::remove(file);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.emplace(BuiltInBasePath());
        Offer("first.txt", "first");
        Offer("second.dat", Bytes(100000));
        sign("first.txt", "first");
        sign("second.dat", Bytes(100000));
        c.hold();
        // The second case waits for a certain last line, and one from an earlier case must not
        // satisfy it.
        view.Log.clear();
        // Started by hand, as Run would pump until the run had ended and here it must be caught
        // midway.
        run = Make(key);
        ASSERT_TRUE(run->Start("first.txt<$>second.dat", "1.0.1"));
        ASSERT_TRUE(PumpUntil(c.reached));
        // One copy at each of the three points: it is there before the first byte arrives, it
        // keeps its temporary name while its signature is awaited, and a finished first file no
        // longer bears such a name.
        EXPECT_EQ(temporaryCopies(), 1u);

        if (c.destroy)
            run.reset();
        else
            run->Stop();

        // Checked without pumping events in between, so Stop and the destructor must have removed
        // the files by the time they return.
        EXPECT_EQ(Left(), std::set<std::string>{"publisher.key"});
        EXPECT_FALSE(ready);
        EXPECT_TRUE(prompts.Shown.empty());
        server.reset(); // a request still held ends with its server
    }
}

class SignedRun : public FileRun {
  protected:
    // The second key pair's public half is dropped: it serves only to sign as somebody the run
    // does not know.
    SignedRun() {
        publicKey = CliKeygen(folder.Path() / "publisher.key");
        CliKeygen(folder.Path() / "stranger.key");
    }
    // A signature covers the version and the name along with the bytes, so a test can make one
    // that is genuine but belongs to something else.
    std::string Sign(const std::string& version, const std::string& name, const std::string& bytes,
                     const char* key = "publisher.key") const {
        const fs::path file = folder.Path() / "to-sign";
        WriteFile(file, bytes);
        const std::string signature = CliSign(folder.Path() / key, version, name, file);
        fs::remove(file);
        return signature;
    }
    void OfferSigned(const std::string& name, const std::string& bytes) const {
        Offer(name, bytes);
        server->Answer("1.0.1/" + name + ".sig", Sign("1.0.1", name, bytes));
    }
    // Hides FileRun's method, which is not virtual, and takes out the two key files so that the
    // tests can compare the run's own files alone.
    std::set<std::string> Left() const {
        std::set<std::string> names = FileNames(folder.Path());
        names.erase("publisher.key");
        names.erase("stranger.key");
        return names;
    }

    std::string publicKey;
};

TEST_F(SignedRun, FilesWhoseSignaturesVerifyAreStagedWithTheirSignaturesInTheManifest) {
    OfferSigned("Kurvo.exe", Bytes(300000));
    OfferSigned("data.txt", "new data");

    ASSERT_TRUE(Run("Kurvo.exe<$>data.txt", publicKey));

    EXPECT_TRUE(prompts.Shown.empty()) << prompts.Shown.front();
    EXPECT_EQ(server->RequestLines(),
              Requests({"Kurvo.exe.bin", "Kurvo.exe.sig", "data.txt.bin", "data.txt.sig"}));
    EXPECT_EQ(Left(), (std::set<std::string>{".kurvo-update", "Kurvo.exe_u", "data.txt_u"}));
    EXPECT_TRUE(ready);
    const auto manifest = ReadManifest(folder.AsAppFolder());
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->Entries.size(), 2u);
    // Signing the same input again must give the same text for this comparison to hold.
    EXPECT_EQ(manifest->Entries[0].Signature, Sign("1.0.1", "Kurvo.exe", Bytes(300000)));
    EXPECT_EQ(manifest->Entries[1].Signature, Sign("1.0.1", "data.txt", "new data"));
}

TEST_F(SignedRun, AFileWithoutItsPublishersSignatureEndsTheRunWithNothingLeft) {
    const std::string bytes = Bytes(5000);
    std::string flipped = bytes;
    // The size stays the same, so nothing but the signature can tell this file from the right one.
    flipped[100] = static_cast<char>(flipped[100] ^ 1);
    struct Case {
        const char* what;
        std::string served;                   // the second file's bytes on the server
        std::optional<std::string> signature; // its .sig; none: 404
    };
    const Case cases[] = {
        {"a flipped byte", flipped, Sign("1.0.1", "second.dat", bytes)},
        {"one byte longer", bytes + "x", Sign("1.0.1", "second.dat", bytes)},
        {"another file's signature", bytes, Sign("1.0.1", "first.txt", "first")},
        {"the signature for another version", bytes, Sign("1.0.2", "second.dat", bytes)},
        {"no signature", bytes, std::nullopt},
        {"an empty signature", bytes, ""},
        {"a text that is no base64", bytes, "not a signature at all\n"},
        {"another key's signature", bytes, Sign("1.0.1", "second.dat", bytes, "stranger.key")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new server also forgets the .sig of the case before; otherwise "no signature" would
        // find one.
        server.emplace(BuiltInBasePath());
        OfferSigned("first.txt", "first");
        Offer("second.dat", c.served);
        if (c.signature) server->Answer("1.0.1/second.dat.sig", *c.signature);
        prompts.Shown.clear();

        // third.txt is not offered at all. The run must end at second.dat and not reach it.
        ASSERT_TRUE(Run("first.txt<$>second.dat<$>third.txt", publicKey));

        EXPECT_EQ(prompts.Shown, std::vector<std::string>{"Update Error!|16|The file 'second.dat' "
                                                          "of version 1.0.1 is not signed by the "
                                                          "publisher of Kurvo."});
        EXPECT_TRUE(Left().empty()) << "the signed first file went with the run";
        EXPECT_FALSE(ready);
        // Four are the .bin and .sig of the first two files. The count also shows that a missing
        // signature is not asked for again, as a missing file would be.
        EXPECT_EQ(server->RequestLines().size(), 4u) << "nothing fetched after the refusal";
    }
}

TEST_F(FileRun, ANewRunReplacesAPendingUpdateWhetherItSucceedsOrNot) {
    // Stages a genuine pending update of an older version, its copy and a manifest that matches
    // it. An ASSERT that fails in here leaves only the lambda, not the test.
    const auto pendOld = [&] {
        WriteFile(folder.Path() / "old.txt_u", "old version's copy");
        const auto digest = DigestFile((folder.Path() / "old.txt_u").string());
        ASSERT_EQ(WriteManifest(folder.AsAppFolder(),
                                {"1.0.0.9", {{"old.txt", digest->Size, digest->Hash, ""}}}),
                  0);
        ready = true;
    };
    Offer("new.txt", "new");

    pendOld();
    ASSERT_TRUE(Run("new.txt"));
    EXPECT_EQ(Left(), (std::set<std::string>{".kurvo-update", "new.txt_u"}));
    ASSERT_TRUE(ReadManifest(folder.AsAppFolder()));
    EXPECT_EQ(ReadManifest(folder.AsAppFolder())->Version, "1.0.1");
    EXPECT_TRUE(ready);

    // Clears the copy of the run before. Its manifest needs no removing, since pendOld writes its
    // own in that place.
    fs::remove(folder.Path() / "new.txt_u");
    pendOld();
    // The body "new" has 3 bytes, so with 99 promised each attempt is short and the run gives up.
    // By then the older update is gone too, and the flag must say so.
    server->Lengths("1.0.1/new.txt.bin", {"99"});
    ASSERT_TRUE(Run("new.txt"));
    EXPECT_TRUE(Left().empty());
    EXPECT_FALSE(ready);

    // An install that has begun is the updater's to finish.
    pendOld();
    // With this mark in the folder Start itself refuses, and the older copy, its manifest and the
    // flag stay as they were.
    WriteFile(folder.Path() / ".kurvo-installing", "1\n");
    prompts.Shown.clear();
    EXPECT_FALSE(Run("new.txt"));
    EXPECT_EQ(prompts.Shown, std::vector<std::string>{"Update Error!|16|An update is still being "
                                                      "installed. Please start Kurvo again to "
                                                      "finish it!"});
    EXPECT_EQ(Left(), (std::set<std::string>{".kurvo-installing", ".kurvo-update", "old.txt_u"}));
    EXPECT_TRUE(ready);
}

// The folder's lock is the run's from its start to its end: no other start of Kurvo deletes
// its copies before a manifest names them, and while someone else holds it no run begins.
TEST_F(FileRun, ARunHoldsTheProgramFolderUntilItEnds) {
    Offer("first.txt", "first");
    Offer("second.dat", Bytes(100000));
    // -2 is a value StartInOtherProcess cannot return, so it marks that the hook has not tried yet
    // and limits the attempt to one.
    int otherStart = -2;
    view.OnPiece = [&] {
        // By the second file the first is already staged but no manifest names it yet, the moment
        // at which a clean-up by another start would destroy it.
        if (otherStart == -2 && view.Log.back() == "piece of second.dat")
            otherStart = StartInOtherProcess(folder.AsAppFolder());
    };
    ASSERT_TRUE(Run("first.txt<$>second.dat"));
    EXPECT_EQ(otherStart, static_cast<int>(PendingUpdate::None));
    EXPECT_TRUE(prompts.Shown.empty()) << prompts.Shown.front();
    EXPECT_EQ(Left(), (std::set<std::string>{".kurvo-update", "first.txt_u", "second.dat_u"}));
    EXPECT_EQ(ReadFile(folder.Path() / "first.txt_u"), "first");
    EXPECT_TRUE(ready);
    view.OnPiece = nullptr;
    // The run object still exists here, so the lock must have been given up when the run ended and
    // not when the object goes.
    EXPECT_EQ(StartInOtherProcess(folder.AsAppFolder()), static_cast<int>(PendingUpdate::Ready))
        << "the lock goes with the run";

    // A folder held by another process: the run refuses to begin, the update waiting stays.
    const auto before = Left();
    const size_t requests = server->RequestLines().size();
    prompts.Shown.clear();
    {
        // The block bounds the other process's life: it has let go of the folder before the checks
        // below.
        const FolderHolder other(folder.AsAppFolder());
        ASSERT_TRUE(other.Held());
        EXPECT_FALSE(Run("first.txt"));
    }
    EXPECT_EQ(prompts.Shown, std::vector<std::string>{"Update Error!|16|An update is still being "
                                                      "installed. Please start Kurvo again to "
                                                      "finish it!"});
    EXPECT_EQ(Left(), before);
    EXPECT_TRUE(ready);
    EXPECT_EQ(server->RequestLines().size(), requests) << "nothing fetched";
}

} // namespace
} // namespace kurvo::test
