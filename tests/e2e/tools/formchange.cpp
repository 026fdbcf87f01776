// The real panel in a process of its own, for tests that kill it: it starts on the data home of
// XDG_DATA_HOME, makes one change through its forms (the answers a user would give stand in for
// the dialogs), prints "changed" and waits to be killed.
//   e2e_formchange registration|deletion|rename|pagename|settings [target]
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/setkof.h"
#include "fileops/filecontroller.h"
#include "pages/bevel/bevelleddialog.h"
#include "pages/pagecontroller.h"
#include "pages/toolcontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/power.h"
#include "platform/desktop/shell.h"
#include "platform/desktop/tray.h"
#include "platform/filesystem/drives.h"
#include <QApplication>
#include <QDialog>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return 2;
    const QString kind = args[0];
    plat::FakeDialogs dialogs;
    plat::setDialogs(&dialogs);
    plat::RecordingLauncher launcher;
    plat::setLauncher(&launcher);
    plat::disableRealPower();
    plat::disableRealTray();
    plat::ensureDataHome();
    core::installDialogFrame();
    core::FileZelnori w;
    app::attachControllers(w);
    if (!w.Form_Load()) return 3;
    if (kind == QLatin1String("registration")) {
        dialogs.openAnswers = {args.value(1)};
        buttons::buttonsOf(w).filein_Click();
    } else if (kind == QLatin1String("deletion")) {
        w.selBtn = 0;
        dialogs.msgAnswers = {plat::vbYes};
        buttons::buttonsOf(w).del_Click();
    } else if (kind == QLatin1String("rename")) {
        w.selBtn = 0;
        dialogs.inputAnswers = {QStringLiteral("新しい名前")};
        buttons::buttonsOf(w).tch_Click();
    } else if (kind == QLatin1String("pagename")) {
        dialogs.inputAnswers = {QStringLiteral("仕事")};
        pages::pagesOf(w).pnchange_Click();
    } else if (kind == QLatin1String("settings")) {
        dialogs.onModal = [](QDialog* d) {
            auto* f = qobject_cast<core::setkof*>(d);
            if (!f) return;
            f->up1->click();
            f->Check2->setChecked(true);
            f->ok->click();
        };
        w.skof->trigger();
    } else {
        return 2;
    }
    std::printf("changed\n");
    std::fflush(stdout);
    return app.exec(); // until the kill
}
