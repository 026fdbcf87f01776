#pragma once
// What a subsystem's handlers may ask of the main window: the panel's side of a change the
// store made. The handlers live on controllers in their own folders; the window implements this.
#include "core/store.h"
#include <QString>
#include <vector>

namespace core {

class PanelView {
  public:
    virtual ~PanelView() = default;
    // No tooltip stays up while a handler runs.
    virtual void hideTip() = 0;
    // The buttons of the page leave the panel (the store's page is replaced next, or has been).
    virtual void clearPanel() = 0;
    // Shows page n: read whole, the panel cleared, shown, written through, then told.
    virtual void ReadPage(int n) = 0;
    // The store has made a new, empty page the page on screen.
    virtual void showNewPage() = 0;
    // The name of the page on screen.
    virtual QString Caption() const = 0;
    // The Windows directory becomes the current one, as file handlers expect.
    virtual void MakeWindowsDirCurrent() = 0;
    // Tells the user of each file a change could not write; false when there was one.
    virtual bool report(const Outcome& outcome) = 0;
    virtual void tellSaveFailures(const std::vector<SaveFailure>& failures) = 0;
};

} // namespace core
