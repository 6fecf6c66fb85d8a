#pragma once
// The main window: the drawing field, the status line and the menus from which every command
// is reached. It owns the field, its picture and the session for the whole run of the program.
//
// Choices made here:
// - Start-up never ends on a failure. A Config.XML that is missing is the normal first start
//   and is not reported; one that cannot be read completely, or bounds the grid cannot draw,
//   are named in the status line, with the defaults (or what was read before the failure) in
//   place. A narrator that cannot be created leaves the program without narration, silently.
// - Exit from the menu runs the exit sequence by closing the window, so the program ends as the
//   user asked; the sequence runs once.
// - Closing the window during a drawing run ends the run at its next event pass.
// - Closing it during start-up (a signal answered in start-up's message box) lets start-up
//   finish, unseen, and then runs the exit sequence, which so writes the settings it read.
// - A Draw during a run (the menu, a zoom, a pan, a redraw after a dialog) ends that run at its
//   next event pass and starts a new one, so the finished picture is always a single run's.
#include "app/FieldExplorer.h"
#include "app/FieldView.h"
#include "app/Session.h"
#include "narration/mdlAgent.h"
#include "output/VectorRecorder.h"
#include "plot/DrawRun.h"
#include "plot/Field.h"
#include "plot/FieldNavigation.h"
#include "plot/Surface.h"
#include "update/UpdateSource.h"

#include <QMainWindow>
#include <optional>
#include <string>

class QAction;

namespace kurvo {

class ElidingLabel;
class Prompts;

class frmMain : public QMainWindow {
    Q_OBJECT
  public:
    // Every dialog asks the user through prompts, which outlives the window. programFolder
    // stands in for the executable's folder and updates for the update server (tests use
    // their own).
    explicit frmMain(Prompts& prompts, std::optional<std::string> programFolder = {},
                     UpdateSource updates = BuiltInUpdateSource());

    // The start-up steps; shows the window.
    void Load();

    // The field as the user set it up, which the drawing run and the dialogs work on.
    kurvo::Field& State() { return state_; }
    kurvo::Session& Session() { return session_; }
    // The field's pixels.
    Surface& Field() { return field_; }
    // The field's vector recording, which SVG and PDF files and the clipboard's SVG take, of
    // everything drawn so far.
    const VectorPicture& FieldVector() const { return fieldVector_.Picture(); }
    FieldView* FieldWidget() const { return picDrawTable_; }
    FieldExplorer* Explorer() const { return explorer_; }

    void ShowStatus(const QString& text);
    QString StatusText() const;

    void DrawFormulas();
    // The exit steps (narrator released, Config.XML written), each step's failure absorbed;
    // after a downloaded update it then hands off to the updater and ends the program at once.
    void ExitSequence();

    // The narrating agent; none when it could not be created and after the exit sequence.
    Narrator* NarratorAgent() const { return narratorAgent_.get(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildLayout();
    void BuildMenus();
    void ArrangeStatusLine();
    void ShowDrawProperties();
    bool PassEvents();
    // Exploring the field: the mouse on it and the View menu (frmMainView.cpp).
    void BuildView();
    void MoveField(const FieldBounds& bounds);
    void StopDrawing();

    // How the run going on is to end: as it goes, or at its next event pass, to be started
    // again or not (a drag moves the field until the button is let go).
    enum class RunEnd { AsItGoes, Restart, Stop };

    Prompts& prompts_;
    UpdateSource updates_;
    kurvo::Field state_;
    kurvo::Session session_;
    AgentObject narratorAgent_;
    Surface field_;
    VectorRecorder fieldVector_;
    // What the grid and the run draw on: the field and its vector recording alike.
    DrawTee<Surface, VectorRecorder> fieldSink_{field_, fieldVector_};
    DrawHooks hooks_;
    FieldView* picDrawTable_ = nullptr;
    QWidget* picStatus_ = nullptr;
    ElidingLabel* lblStatus_ = nullptr;
    bool closed_ = false;
    bool loaded_ = false; // start-up is over
    FieldExplorer* explorer_ = nullptr;
    // The bounds Reset View goes back to: the last read from Config.XML or confirmed in Draw
    // Field Properties.
    FieldBounds setBounds_;
    bool drawing_ = false;
    RunEnd runEnd_ = RunEnd::AsItGoes;
};

} // namespace kurvo
