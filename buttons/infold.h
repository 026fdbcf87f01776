#pragma once
// The folder dialog: registers a folder typed or picked from the drive and folder lists.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace plat {
class DriveListBox;
class DirListBox;
} // namespace plat

namespace buttons {

class ButtonController;

class InFold : public QDialog {
    Q_OBJECT
  public:
    InFold(ButtonController* owner, QWidget* parent);
    QLineEdit* Text1;
    plat::DirListBox* Dir1;
    plat::DriveListBox* Drive1;
    QPushButton* ok;
    QPushButton* no;
    QLabel* Label1;
    QLabel* Label2;

    void Drive1_Change();
    void Dir1_Click();
    void ok_Click();
    void no_Click();

  private:
    ButtonController* owner_;
};

} // namespace buttons
