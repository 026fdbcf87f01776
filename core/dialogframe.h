#pragma once
// The bevelled frame of the panel's own dialogs. The bevel drawer belongs with the pages
// (pages/bevel); the program hands its frame maker over at the start (setDialogFrameMaker), so
// that core's dialogs get the same frame as the others without core depending on the pages.
#include <QDialog>
#include <functional>
#include <memory>

class QPainter;

namespace core {

// Draws one dialog's frame; called on each paint of the dialog.
class DialogFrame {
  public:
    virtual ~DialogFrame() = default;
    virtual void paint(QPainter& painter) = 0;
};

// innerRaised: the inner bevel raised (else inset), as each dialog has it.
using DialogFrameMaker = std::function<std::unique_ptr<DialogFrame>(QDialog* dialog, bool innerRaised)>;
void setDialogFrameMaker(DialogFrameMaker maker);

// A dialog with a title and a close box, framed by the handed-over frame (none without one).
class FramedDialog : public QDialog {
    Q_OBJECT
  public:
    FramedDialog(QWidget* parent, bool innerRaised);
    ~FramedDialog() override;
    DialogFrame* frame() const { return frame_.get(); }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    std::unique_ptr<DialogFrame> frame_;
};

} // namespace core
