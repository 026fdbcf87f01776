#pragma once
// The criteria dialog of the file search: the pattern and the drive to search.
#include "pages/bevel/bevelleddialog.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace plat {
class DriveListBox;
} // namespace plat

namespace buttons {
class ButtonController;
}

namespace pages {

class kensaku : public core::BevelledDialog {
    Q_OBJECT
  public:
    kensaku(buttons::ButtonController* owner, QWidget* parent);
    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label2;
    plat::DriveListBox* Drive1;
    QPushButton* ok;
    QPushButton* no;

    void ok_Click();
    void no_Click();
    void Text1_KeyPress(int keyAscii);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    buttons::ButtonController* owner_;
};

} // namespace pages
