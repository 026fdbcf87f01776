#pragma once
// The settings dialog: the panel's width and colour (shown on the panel at once and taken back
// by CANCEL), the mouse pointer over the buttons, the window style of launched programs and
// three switches (applied by OK).
#include "core/dialogframe.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>

namespace core {

class FileZelnori;

class setkof : public FramedDialog {
    Q_OBJECT
  public:
    explicit setkof(FileZelnori* owner);

    QLabel* Label1;
    QLineEdit* wds1; // panel width in twips; digits only
    QPushButton* up1;
    QPushButton* down1;
    QLabel* Label2;
    QLabel* bk; // colour swatch
    QPushButton* bkc;
    QGroupBox* SSFrame1;
    QRadioButton *op1, *op2, *op3;
    QGroupBox* SSFrame2;
    std::array<QRadioButton*, 4> wb{}; // 1 normal, 2 minimized, 3 maximized
    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QPushButton* ok;
    QPushButton* can;

    int origWidth = 0;  // twips, when the dialog opened
    int newWidth = 0;   // twips, being edited
    long origColor = 0; // when the dialog opened

    void Form_Load();
    void wds1_Change();
    void up1_Click();
    void down1_Click();
    void bkc_Click();
    void ok_Click();
    void can_Click();

    // Closing the window any other way than OK is a CANCEL.
    void reject() override;

  private:
    void showColour(long colour);
    // The panel at the width being edited, the clock strip and the menu button across it.
    void applyWidth();

    FileZelnori* owner_;
    bool closing_ = false;
};

} // namespace core
