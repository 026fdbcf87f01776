/*
 * Connects the page, button, file, tool and screen controllers to a newly made window, in that
 * order.
 */
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "pages/pagecontroller.h"
#include "pages/screencontroller.h"
#include "pages/toolcontroller.h"

namespace app {

void attachControllers(core::FileZelnori& w) {
    pages::pagesOf(w);
    buttons::buttonsOf(w);
    fileops::filesOf(w);
    pages::toolsOf(w);
    pages::screensOf(w);
}

} // namespace app
