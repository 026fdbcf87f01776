#include "app/controllers.h"
#include "core/program.h"
#include "pages/bevel/bevelleddialog.h"

int main(int argc, char** argv) {
    // The panel's own dialogs take the bevelled frame of the others.
    core::installDialogFrame();
    // Each subsystem's handlers are connected to the window's menus once it is made.
    core::ProgramHooks hooks;
    hooks.windowMade = [](core::FileZelnori& w) { app::attachControllers(w); };
    return core::runProgram(argc, argv, hooks);
}
