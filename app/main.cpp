#include "core/program.h"
#include "pages/bevel/bevelleddialog.h"

int main(int argc, char** argv) {
    // The panel's own dialogs take the bevelled frame of the others.
    core::installDialogFrame();
    return core::runProgram(argc, argv);
}
