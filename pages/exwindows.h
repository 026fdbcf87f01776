#pragma once
// The Windows exit dialog: switch the computer off or restart it. The launcher's state is saved
// before the dialog opens; OK asks the system and ends the launcher whatever the answer.
#include "pages/bevel/bevelleddialog.h"
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace pages {

class ToolController;

class EXWindows : public core::BevelledDialog {
    Q_OBJECT
  public:
    EXWindows(ToolController* owner, QWidget* parent);

    QGroupBox* SSFrame1;
    QRadioButton* op1;       // switch off
    QRadioButton* op2;       // restart
    QPushButton* SSCommand1; // OK
    QPushButton* SSCommand2; // CANCEL
    // Shown while the system is asked (it may first ask the user for a password).
    QLabel* waiting;

    void Form_Load();
    void SSCommand1_Click();
    void SSCommand2_Click();

  private:
    ToolController* owner_;
};

} // namespace pages
