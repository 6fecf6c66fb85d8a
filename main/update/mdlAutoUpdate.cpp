#include "update/mdlAutoUpdate.h"

#include "update/frmUpdate.h"

#include <QPointer>

namespace kurvo {
namespace {

QPointer<frmUpdate>& Login() {
    static QPointer<frmUpdate> login;
    return login;
}

QWidget* MainWindowOf(QWidget* widget) {
    while (widget && widget->parentWidget())
        widget = widget->parentWidget();
    return widget;
}

} // namespace

void StartAutoUpdate(InstalledProgram& program, Prompts& prompts, const UpdateSource& updates,
                     QWidget* owner) {
    if (!Login()) Login() = new frmUpdate(MainWindowOf(owner), program, prompts, updates);
    Login()->exec();
    if (Login() && Login()->Closed()) delete Login();
}

frmUpdate* LoginDialog() {
    return Login();
}

} // namespace kurvo
