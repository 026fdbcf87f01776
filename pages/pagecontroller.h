#pragma once
// The page menu: adding, switching, renaming and deleting the page on screen. Only the page on
// screen is in memory; the others live in their files. The store makes each change; the panel
// shows it.
#include "core/panelview.h"
#include "core/store.h"
#include <QObject>

namespace core {
class FileZelnori;
}

namespace pages {

class PageController : public QObject {
    Q_OBJECT
  public:
    PageController(core::Store& store, core::PanelView& view, QObject* parent = nullptr);

    void pagein_Click();
    void Pchange_Click(int index);
    void pnchange_Click();
    void pagedel_Click();

  private:
    core::Store& store_;
    core::PanelView& view_;
};

// The window's page controller, made and connected to the page menu and the clock on first use.
PageController& pagesOf(core::FileZelnori& w);

} // namespace pages
