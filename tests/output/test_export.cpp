// Export: what lands on disk for each answer in the save dialog and the overwrite question, in
// the format the name or the chosen file type names, and that a failed export reports itself
// and never harms a picture already there.
#include "QtTestSupport.h"
#include "ScriptedPrompts.h"
#include "output/mdlSaveAs.h"
#include "plot/Field.h"
#include "plot/Grid.h"
#include "plot/Surface.h"
#include "widgets/MsgBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kurvo {
namespace {

namespace fs = std::filesystem;
using test::WhenModal;

struct Box {
    QString text;
    int style;
    QString title;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

void ExpectSamePicture(const Picture& expected, const Picture& actual) {
    ASSERT_EQ(expected.Width, actual.Width);
    ASSERT_EQ(expected.Height, actual.Height);
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x)
            ASSERT_EQ(expected.At(x, y), actual.At(x, y)) << "pixel " << x << "," << y;
}

class ExportTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = fs::path(dir_.path().toStdString());
        appFolder_ = folder_.string() + "/";
        DrawGrid(state_, sink_);
        prompts_.AnswerMessage = [this](const QString& text, int style, const QString& title) {
            boxes_.push_back({text, style, title});
            return answer_;
        };
    }

    // The export with the save dialog answered by the given raw name.
    void ExportAs(const QString& typed) {
        prompts_.AnswerSave = [this, typed](const QString& initialFolder, const QStringList&) {
            dialogFolder_ = initialFolder;
            return SaveDialogChoice{typed};
        };
        ExportPicture(nullptr, prompts_, appFolder_, field_, vector_);
    }
    QString PathOf(const std::string& name) const {
        return QString::fromStdString((folder_ / name).string());
    }
    void DrawCurve(Colour colour) {
        for (double x = state_.MinX; x < state_.MaxX; x += 0.25)
            sink_.Line(x, x * x / 5 - 5, x + 0.25, (x + 0.25) * (x + 0.25) / 5 - 5, colour);
    }

    QTemporaryDir dir_;
    fs::path folder_;
    Field state_;
    std::string appFolder_; // the program folder, where the save dialog opens
    Surface field_{329, 329};
    VectorPicture vector_{329, 329};
    DrawTee<Surface, VectorPicture> sink_{field_, vector_};
    test::ScriptedPrompts prompts_;
    std::vector<Box> boxes_;
    int answer_ = vbYes;
    QString dialogFolder_;
};

TEST_F(ExportTest, RightAfterTheGridTheFileHoldsGridAndAxesAlone) {
    ExportAs(PathOf("grid.bmp"));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(dialogFolder_, QString::fromStdString(appFolder_));
    const Picture saved = LoadBitmap(folder_ / "grid.bmp");
    ExpectSamePicture(field_.Image(), saved);
    std::set<uint32_t> colours(saved.Pixels.begin(), saved.Pixels.end());
    EXPECT_EQ(colours, (std::set<uint32_t>{PixelOf(kWhite), PixelOf(kGridColour)}));
    EXPECT_EQ(saved.At(164, 164), PixelOf(kGridColour)) << "the axes cross in the middle";
}

TEST_F(ExportTest, TheFileHoldsTheCurvesDrawnSinceTheGrid) {
    const Colour red = RGB(255, 0, 0);
    DrawCurve(red);
    ExportAs(PathOf("curve.bmp"));
    const Picture saved = LoadBitmap(folder_ / "curve.bmp");
    ExpectSamePicture(field_.Image(), saved);
    EXPECT_NE(std::count(saved.Pixels.begin(), saved.Pixels.end(), PixelOf(red)), 0);
}

// The first bytes of each format's files.
std::string FormatOfBytes(const std::string& bytes) {
    if (bytes.rfind("BM", 0) == 0) return "bmp";
    if (bytes.rfind("\x89PNG\r\n", 0) == 0) return "png";
    if (bytes.rfind("<?xml", 0) == 0 && bytes.find("<svg") != std::string::npos) return "svg";
    if (bytes.rfind("%PDF-", 0) == 0) return "pdf";
    return "unknown";
}

TEST_F(ExportTest, TheExtensionNamesTheFormatAndANameWithoutOneIsABmp) {
    DrawCurve(RGB(255, 0, 0));
    const struct {
        const char* file;
        const char* format;
    } cases[] = {
        {"a.bmp", "bmp"}, {"a.png", "png"},   {"a.svg", "svg"},   {"a.pdf", "pdf"},
        {"b.PNG", "png"}, {"picture", "bmp"}, {"a.pdf.x", "bmp"},
    };
    for (const auto& c : cases) {
        ExportAs(PathOf(c.file));
        EXPECT_EQ(FormatOfBytes(ReadBytes(folder_ / c.file)), c.format) << c.file;
    }
    EXPECT_TRUE(boxes_.empty());
    ExpectSamePicture(field_.Image(), LoadBitmap(folder_ / "a.bmp"));
}

TEST_F(ExportTest, TheNameIsUsedAsTypedWithoutNulsAndSurroundingSpaces) {
    const struct {
        QString typed;
        std::string file;
    } cases[] = {
        {PathOf("picture"), "picture"},
        {"  " + PathOf("spaced.bmp") + "  ", "spaced.bmp"},
        {PathOf("nul") + QChar(u'\0') + "led.bmp" + QChar(u'\0'), "nulled.bmp"},
        {PathOf("Upper.BMP"), "Upper.BMP"},
    };
    for (const auto& c : cases) {
        ExportAs(c.typed);
        EXPECT_TRUE(fs::is_regular_file(folder_ / c.file)) << c.file;
    }
    EXPECT_EQ(Entries(folder_),
              (std::set<std::string>{"picture", "spaced.bmp", "nulled.bmp", "Upper.BMP"}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ExportTest, CancellingWritesNothingAndSaysNothing) {
    for (const QString& typed : {QString(), QStringLiteral("   "), QString(2, QChar(u'\0'))})
        ExportAs(typed);
    EXPECT_TRUE(Entries(folder_).empty());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ExportTest, AnExistingFileIsReplacedOnlyAfterYes) {
    const std::string old = "an older picture";
    for (const int answer : {vbNo, vbYes}) {
        SCOPED_TRACE(answer);
        WriteBytes(folder_ / "old.bmp", old);
        boxes_.clear();
        answer_ = answer;
        ExportAs(PathOf("old.bmp"));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "The file '" + PathOf("old.bmp") +
                                      "' already exists. Would You like to overwrite it?");
        EXPECT_EQ(boxes_[0].title, "File Exists!");
        EXPECT_EQ(boxes_[0].style, vbYesNo + vbQuestion);
        if (answer == vbYes)
            ExpectSamePicture(field_.Image(), LoadBitmap(folder_ / "old.bmp"));
        else
            EXPECT_EQ(ReadBytes(folder_ / "old.bmp"), old);
    }
}

// Makes the folder refuse new entries for as long as the object lives: by its mode for an
// ordinary user, by the immutable flag for root, whom modes do not stop.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const fs::path& folder) : folder_(folder) {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        if (geteuid() == 0) SetImmutable(true);
    }
    ~ReadOnlyFolder() {
        if (geteuid() == 0) SetImmutable(false);
        fs::permissions(folder_, fs::perms::owner_all);
    }
    // Whether creating a file in the folder really fails.
    bool Holds() const {
        const fs::path probe = folder_ / "probe";
        const int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0) return true;
        close(fd);
        fs::remove(probe);
        return false;
    }

  private:
    void SetImmutable(bool on) const {
        const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        close(fd);
    }
    fs::path folder_;
};

// Lets no file grow past a few bytes while it lives, the way a full disk stops a write halfway.
class FileSizeLimit {
  public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved_;
        tight.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

class ExportFailureTest : public ExportTest {
  protected:
    // Exports to name and checks the error box (after the overwrite question when name is the
    // existing file) and that the existing file is untouched.
    void ExpectFailureKeepsOldFile(const QString& name, const fs::path& existing) {
        const bool overwrites = name == PathOf(existing.filename().string());
        const std::string old = "an older picture";
        const auto before = Entries(existing.parent_path());
        ASSERT_EQ(ReadBytes(existing), old);
        ExportAs(name);
        ASSERT_EQ(boxes_.size(), overwrites ? 2u : 1u);
        const Box& error = boxes_.back();
        EXPECT_EQ(error.title, "Error!");
        EXPECT_EQ(error.style, vbCritical);
        const QString lead = "The picture could not be saved to '" + name + "': ";
        EXPECT_TRUE(error.text.startsWith(lead)) << error.text.toStdString();
        EXPECT_GT(error.text.size(), lead.size()) << "the box gives the system's reason";
        EXPECT_EQ(ReadBytes(existing), old) << "the older picture survives whole";
        EXPECT_EQ(Entries(existing.parent_path()), before) << "nothing is left beside it";
    }
};

TEST_F(ExportFailureTest, AReadOnlyFolderIsReportedAndTheOldFileKept) {
    WriteBytes(folder_ / "old.bmp", "an older picture");
    ReadOnlyFolder readOnly(folder_);
    if (!readOnly.Holds()) GTEST_SKIP() << "this file system lets the folder be written anyway";
    ExpectFailureKeepsOldFile(PathOf("old.bmp"), folder_ / "old.bmp");
}

// Yes to the overwrite question does not unlock a file its user made read-only.
TEST_F(ExportFailureTest, AReadOnlyPictureIsReportedAndKept) {
    WriteBytes(folder_ / "old.bmp", "an older picture");
    fs::permissions(folder_ / "old.bmp", fs::perms::owner_read);
    ExpectFailureKeepsOldFile(PathOf("old.bmp"), folder_ / "old.bmp");
    EXPECT_EQ(fs::status(folder_ / "old.bmp").permissions(), fs::perms::owner_read);
}

TEST_F(ExportFailureTest, AFullDiskIsReportedAndTheOldFileOfEachFormatKept) {
    DrawCurve(RGB(255, 0, 0)); // every format's file then outgrows the limit
    for (const std::string name : {"old.bmp", "old.png", "old.svg", "old.pdf"}) {
        SCOPED_TRACE(name);
        boxes_.clear();
        WriteBytes(folder_ / name, "an older picture");
        FileSizeLimit fullDisk;
        ExpectFailureKeepsOldFile(PathOf(name), folder_ / name);
    }
}

TEST_F(ExportFailureTest, NamesTheFileSystemRefusesAreReported) {
    WriteBytes(folder_ / "old.bmp", "an older picture");
    fs::create_directory(folder_ / "folder.bmp");
    const QString names[] = {
        PathOf(std::string(300, 'n') + ".bmp"), // longer than a name may be
        PathOf("missing/picture.bmp"),          // in a folder that does not exist
        PathOf("old.bmp/picture.bmp"),          // below a file
        PathOf("folder.bmp"),                   // a folder, not a file: no question first
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        boxes_.clear();
        ExpectFailureKeepsOldFile(name, folder_ / "old.bmp");
    }
}

// The save dialog itself, driven through its widgets: the prompts answer through the real one.
class SaveDialogTest : public ExportTest {
  protected:
    void SetUp() override {
        ExportTest::SetUp();
        prompts_.AnswerSave = [](const QString& initialFolder, const QStringList& fileTypes) {
            return RunSaveDialog(nullptr, initialFolder, fileTypes);
        };
    }
    static QStringList Listed(QFileDialog& dialog) {
        QStringList names;
        auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (!view) return names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        return names;
    }
    static void Type(QFileDialog& dialog, const QString& name) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(SaveDialogTest, ShowsEveryFileUnderItsOneLabelAndTakesTheNameAsTyped) {
    WriteBytes(folder_ / "notes.txt", "not a picture");
    WriteBytes(folder_ / "old.bmp", "a picture");
    const QString folder = QString::fromStdString(appFolder_);
    QStringList listed;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.nameFilters(), (QStringList{"BMP Files (*.BMP)", "PNG Files (*.PNG)",
                                                     "SVG Files (*.SVG)", "PDF Files (*.PDF)"}));
        EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(folder_.string()));
        EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
        test::WaitUntil([&] { return Listed(dialog).size() >= 2; });
        listed = Listed(dialog);
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        EXPECT_EQ(types->currentText(), "BMP Files (*.BMP)");
        Type(dialog, QStringLiteral("picture.png"));
        emit types->activated(0);
        QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")),
                        Qt::Key_Return);
    });
    EXPECT_EQ(ShowSaveDialog(prompts_, nullptr, folder), PathOf("picture.png"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"notes.txt", "old.bmp"}));
}

// A name without a picture's extension is written in the format of the chosen entry, as typed;
// a name with one keeps its format whatever the entry.
TEST_F(SaveDialogTest, TheChosenFileTypeNamesTheFormatOfANameWithoutExtension) {
    const struct {
        int entry;
        const char* typed;
        const char* format;
    } cases[] = {
        {1, "picture", "png"}, {2, "drawing", "svg"}, {3, "page", "pdf"}, {3, "kept.bmp", "bmp"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        WhenModal<QFileDialog>([&](QFileDialog& dialog) {
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(c.entry);
            emit types->activated(c.entry);
            Type(dialog, QString::fromLatin1(c.typed));
        });
        ExportPicture(nullptr, prompts_, appFolder_, field_, vector_);
        EXPECT_EQ(FormatOfBytes(ReadBytes(folder_ / c.typed)), c.format);
    }
    EXPECT_EQ(Entries(folder_), (std::set<std::string>{"picture", "drawing", "page", "kept.bmp"}));
}

TEST_F(SaveDialogTest, AnExistingFileIsTakenWithoutAQuestionOfItsOwn) {
    WriteBytes(folder_ / "old.bmp", "a picture");
    WhenModal<QFileDialog>([](QFileDialog& dialog) { Type(dialog, QStringLiteral("old.bmp")); });
    EXPECT_EQ(ShowSaveDialog(prompts_, nullptr, QString::fromStdString(appFolder_)),
              PathOf("old.bmp"));
}

TEST_F(SaveDialogTest, CancelGivesAnEmptyName) {
    WhenModal<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(ShowSaveDialog(prompts_, nullptr, QString::fromStdString(appFolder_)), QString());
}

} // namespace
} // namespace kurvo
