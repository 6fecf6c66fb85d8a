// The main window's View menu: zoom, pan, the point read, and the two options of the field's
// look, each command with its shortcut named in the menu.
#include "app/frmMain.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <string>

namespace kurvo {
namespace {

struct Direction {
    const char* name;
    const char* caption;
    Qt::Key key;
    int right, up;
};
constexpr Direction kDirections[] = {
    {"Left", "&Left", Qt::Key_Left, -1, 0},
    {"Right", "&Right", Qt::Key_Right, 1, 0},
    {"Up", "&Up", Qt::Key_Up, 0, 1},
    {"Down", "&Down", Qt::Key_Down, 0, -1},
};

} // namespace

void frmMain::BuildView() {
    explorer_ = new FieldExplorer(*picDrawTable_, field_, state_,
                                  {[this] { DrawFormulas(); }, [this] { StopDrawing(); }});

    auto* view = new QMenu("&View", this);
    view->setObjectName("mnuView");
    // Before Properties, where desktop programs keep it.
    menuBar()->insertMenu(findChild<QMenu*>("mnuProperties")->menuAction(), view);
    const auto add = [this](QMenu* menu, const std::string& name, const char* caption,
                            const QList<QKeySequence>& keys, std::function<void()> command) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromStdString(name));
        action->setShortcuts(keys);
        if (command) connect(action, &QAction::triggered, this, std::move(command));
        return action;
    };
    const auto zoom = [this](int notches) {
        const FieldMapping map(BoundsOf(state_), field_.Width(), field_.Height());
        MoveField(Zoomed(BoundsOf(state_), map.X((field_.Width() - 1) / 2.0),
                         map.Y((field_.Height() - 1) / 2.0), notches));
    };
    // Ctrl+= too: on most keyboards the plus sign needs Shift on that key.
    add(view, "mnuZoomIn", "Zoom &In", {QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")},
        [zoom] { zoom(1); });
    add(view, "mnuZoomOut", "Zoom &Out", {QKeySequence("Ctrl+-")}, [zoom] { zoom(-1); });
    add(view, "mnuResetView", "&Reset View", {QKeySequence("Ctrl+0")},
        [this] { MoveField(setBounds_); });
    view->addSeparator();
    QMenu* pan = view->addMenu("&Pan");
    pan->setObjectName("mnuPan");
    for (const Direction& d : kDirections)
        add(pan, std::string("mnuPan") + d.name, d.caption, {QKeySequence(d.key)},
            [this, d] { MoveField(Panned(BoundsOf(state_), d.right, d.up)); });
    QMenu* point = view->addMenu("Reading P&oint");
    point->setObjectName("mnuPoint");
    for (const Direction& d : kDirections)
        add(point, std::string("mnuPoint") + d.name, d.caption, {QKeySequence(Qt::SHIFT | d.key)},
            [this, d] { explorer_->MovePoint(d.right, -d.up); });

    view->addSeparator();
    const auto option = [&](const char* name, const char* caption, bool ViewOptions::*flag) {
        QAction* action = add(view, name, caption, {}, {});
        action->setCheckable(true);
        // Triggered, not toggled: setting the mark from Config.XML at start-up draws nothing.
        connect(action, &QAction::triggered, this, [this, flag](bool on) {
            state_.View.*flag = on;
            DrawFormulas();
        });
    };
    option("mnuAxisNumbers", "Axis &Numbers", &ViewOptions::AxisNumbers);
    option("mnuReadableGrid", "Readable &Grid", &ViewOptions::ReadableGrid);
}

void frmMain::MoveField(const FieldBounds& bounds) {
    // A drag sets the bounds from where it began at every move, so a key's change in the
    // middle of one would be undone by the next move: the keys wait until the button is let go.
    if (explorer_->Dragging() || bounds == BoundsOf(state_)) return;
    SetBounds(state_, bounds);
    explorer_->Refresh();
    DrawFormulas();
}

} // namespace kurvo
