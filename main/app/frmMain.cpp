#include "app/frmMain.h"

#include "core/VbError.h"
#include "narration/frmAgent.h"
#include "net/NetQtDriver.h"
#include "output/mdlClipboard.h"
#include "output/mdlPrint.h"
#include "output/mdlSaveAs.h"
#include "platform/Beep.h"
#include "platform/ProgramFolder.h"
#include "plot/Grid.h"
#include "settings/frmFormulaProperties.h"
#include "settings/frmProperties.h"
#include "settings/mdlXML.h"
#include "update/HandOff.h"
#include "update/frmAbout.h"
#include "widgets/DesignFont.h"
#include "widgets/ElidingLabel.h"
#include "widgets/MsgBox.h"
#include "widgets/Prompts.h"
#include "widgets/QtColour.h"
#include "widgets/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace kurvo {
namespace {

constexpr int kInnerWidth = 5190, kInnerHeight = 5595;
constexpr int kFieldPlace = 120, kFieldSize = 4935;
constexpr int kStatusSize = 375;

void Bell() {
    QApplication::beep();
}

} // namespace

frmMain::frmMain(Prompts& prompts, std::optional<std::string> programFolder, UpdateSource updates)
    : prompts_(prompts), updates_(std::move(updates)),
      field_(Px(kFieldSize) - 2 * FieldView::kBorder, Px(kFieldSize) - 2 * FieldView::kBorder,
             FromQColor(QApplication::palette().color(QPalette::Base))),
      fieldVector_(field_.Width(), field_.Height(), field_.BackColor()) {
    session_.Program.AppFolder =
        programFolder ? WithTrailingSeparator(*programFolder) : ProgramFolder();
    fieldSink_.SetForeColor(FromQColor(QApplication::palette().color(QPalette::Text)));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BuildLayout();
    BuildMenus();
    BuildView();
    UseNetworkInGui(prompts_);
    // The minimum and maximum size both follow the layout's size, so a window manager offers
    // neither resizing nor maximising and the field keeps its designed pixels.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    hooks_.ShowStatus = [this](const std::string& text) {
        ShowStatus(QString::fromStdString(text));
    };
    hooks_.ProcessEvents = [this] { return PassEvents(); };
    hooks_.AgentSpeak = [this](const std::string& text) { AgentSpeak(narratorAgent_.get(), text); };
    hooks_.Beep = [](int frequency, int duration) { Beep(frequency, duration, Bell); };
}

void frmMain::BuildLayout() {
    auto* inner = new QWidget(this);
    inner->setFixedSize(Px(kInnerWidth), Px(kInnerHeight));
    setCentralWidget(inner);
    picDrawTable_ = new FieldView(field_, inner);
    picDrawTable_->setObjectName("picDrawTable");
    picDrawTable_->move(Px(kFieldPlace), Px(kFieldPlace));
    auto* status = new QFrame(inner);
    status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status->setLineWidth(FieldView::kBorder);
    status->setObjectName("picStatus");
    status->setGeometry(0, Px(5160), Px(kStatusSize), Px(kStatusSize));
    picStatus_ = status;
    lblStatus_ = new ElidingLabel("[]", status);
    lblStatus_->setObjectName("lblStatus");
    lblStatus_->setGeometry(0, 0, Px(255), Px(255));
}

void frmMain::BuildMenus() {
    struct Item {
        QMenu* menu;
        const char* name;
        const char* caption;
        QKeySequence shortcut;
        std::function<void()> command; // empty: the command is not available in this build
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("mnuEdit");
    QMenu* properties = menuBar()->addMenu("&Properties");
    properties->setObjectName("mnuProperties");
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    const std::vector<Item> items = {
        {file, "mnuDraw", "&Draw", QKeySequence("Ctrl+D"), [this] { DrawFormulas(); }},
        {file, "mnuExportBMP", "&Export as BMP", QKeySequence("Ctrl+S"),
         [this] {
             ExportPicture(this, prompts_, session_.Program.AppFolder, field_, FieldVector());
         }},
        {file, "mnuPrint", "&Print", QKeySequence("Ctrl+P"),
         [this] { PrintField(this, prompts_, session_.SelectedPrinter, field_); }},
        {file, "mnuFileSeparator1", "-", {}, {}},
        {file, "mnuExit", "E&xit", {}, [this] { close(); }},
        {edit, "mnuCopy", "&Copy", QKeySequence("Ctrl+C"),
         [this] { CopyPicture(field_, FieldVector()); }},
        {properties,
         "mnuDrawProperties",
         "&Draw Field Properties",
         {},
         [this] { ShowDrawProperties(); }},
        {properties,
         "mnuFormulaProperties",
         "&Formula Properties",
         {},
         [this] { frmFormulaProperties(this, state_, prompts_).exec(); }},
        {properties,
         "mnuAgentConfig",
         "&Agent Config",
         {},
         [this] { frmAgent(this, session_.Program.AppFolder, narratorAgent_.get()).exec(); }},
        {properties,
         "mnuPrinter",
         "&Printer Properties",
         {},
         [this] { prompts_.ChoosePrinter(this, session_.SelectedPrinter); }},
        {help,
         "mnuAbout",
         "&About",
         {},
         [this] { frmAbout(this, session_.Program, prompts_, updates_).exec(); }},
    };
    for (const Item& item : items) {
        QAction* action = std::string_view(item.caption) == "-"
                              ? item.menu->addSeparator()
                              : item.menu->addAction(item.caption);
        action->setObjectName(item.name);
        action->setShortcut(item.shortcut);
        if (action->isSeparator()) continue;
        action->setEnabled(static_cast<bool>(item.command));
        if (item.command) connect(action, &QAction::triggered, this, item.command);
    }
}

void frmMain::ArrangeStatusLine() {
    const int innerWidth = centralWidget()->width();
    const int innerHeight = centralWidget()->height();
    const int statusInner = Px(kStatusSize) - 2 * FieldView::kBorder;
    picStatus_->setGeometry(0, innerHeight - statusInner - 4, innerWidth, Px(kStatusSize));
    lblStatus_->setText("Kurvo :: Ready");
    lblStatus_->setGeometry(4, 4, innerWidth - 2 * FieldView::kBorder, statusInner);
}

void frmMain::Load() {
    if (FinishUpdateAtStart(session_.Program.AppFolder, prompts_, session_.Program.UpdateReady))
        std::_Exit(0);
    // A signal answered in start-up's message box closed the window before it was shown.
    if (!closed_) show();
    // The menus keep the desktop's font, as menus do everywhere; the form takes the design's.
    // Finding it measures every installed family, which the window need not wait for to be
    // shown; it is in place before the window's first paint, which comes after start-up.
    UseDesignFont(centralWidget());
    std::error_code ignored;
    state_.SetDefaultBounds();
    try {
        CreateAgent(narratorAgent_, this);
    } catch (const std::exception&) {
        // Narration is optional: the program runs on without it.
    }
    session_.Config = FindConfig(session_.Program.AppFolder);
    ArrangeStatusLine();
    if (std::filesystem::exists(session_.Config.Read, ignored)) {
        try {
            LoadConfig(state_, session_.Config.Read);
        } catch (const VbError& e) {
            ShowStatus(QString("Kurvo :: Config.XML could not be read completely: %1")
                           .arg(QString::fromStdString(e.Description)));
        }
    }
    setBounds_ = BoundsOf(state_);
    findChild<QAction*>("mnuAxisNumbers")->setChecked(state_.View.AxisNumbers);
    findChild<QAction*>("mnuReadableGrid")->setChecked(state_.View.ReadableGrid);
    setWindowTitle("Kurvo");
    try {
        DrawGrid(state_, fieldSink_);
    } catch (const VbError& e) {
        ShowStatus(QString("Kurvo :: The field cannot be drawn: %1")
                       .arg(QString::fromStdString(e.Description)));
    }
    picDrawTable_->Refresh();
    loaded_ = true;
    // Closed during start-up: the exit sequence waited for the Config.XML read above, so that
    // it writes the user's settings back and not the defaults.
    if (closed_) ExitSequence();
}

void frmMain::ShowDrawProperties() {
    if (frmProperties(this, state_, prompts_).exec() == QDialog::Accepted)
        setBounds_ = BoundsOf(state_);
    // Asked however the dialog was closed: new bounds show only when the user redraws.
    if (prompts_.MsgBox("Do You want to redraw the formulas with the new screen properties?",
                        vbYesNo + vbQuestion, "Redraw the screen?", this) == vbYes)
        DrawFormulas();
}

void frmMain::ShowStatus(const QString& text) {
    lblStatus_->setText(text);
}

QString frmMain::StatusText() const {
    return lblStatus_->text();
}

bool frmMain::PassEvents() {
    picDrawTable_->RefreshWhenDue();
    QApplication::processEvents();
    return !closed_ && runEnd_ == RunEnd::AsItGoes;
}

void frmMain::DrawFormulas() {
    if (drawing_) {
        // Called from inside the run's event pass: the run ends there, and the loop below
        // starts the new one once it has left the stack.
        runEnd_ = RunEnd::Restart;
        return;
    }
    drawing_ = true;
    explorer_->SetDrawn({});
    do {
        picDrawTable_->StartFrames();
        runEnd_ = RunEnd::AsItGoes;
        kurvo::DrawFormulas(state_, fieldSink_, hooks_);
    } while (runEnd_ == RunEnd::Restart && !closed_);
    drawing_ = false;
    if (runEnd_ == RunEnd::AsItGoes && !closed_) explorer_->SetDrawn(state_);
    picDrawTable_->Refresh();
}

void frmMain::StopDrawing() {
    if (drawing_) runEnd_ = RunEnd::Stop;
}

void frmMain::ExitSequence() {
    const std::vector<std::function<void()>> steps = {
        [this] { ReleaseAgent(narratorAgent_); },
        [this] { SaveConfig(state_, session_.Config.Write, session_.Program.AppFolder); },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (...) {
            // Every step runs even when an earlier one fails: the exit must not stop half-way.
        }
    }
    if (session_.Program.UpdateReady) {
        HandOffToUpdater(session_.Program.AppFolder, prompts_,
                         [] { QApplication::processEvents(); });
        std::_Exit(0); // at once, so the updater finds every file of the program released
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closed_ = true;
        if (loaded_) ExitSequence();
    }
    event->accept();
}

} // namespace kurvo
