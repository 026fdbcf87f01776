#pragma once
// The search window: walks the chosen drive half a second after it opens, shows its progress,
// then the hits; "追加" or a double click makes a hit a button of the page on screen.
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

class ProgressPanel;

namespace buttons {
class ButtonController;
}

namespace pages {

class kensaku;

class kensp : public QDialog {
    Q_OBJECT
  public:
    // The load: takes the pattern and the drive of the criteria dialog and closes it.
    kensp(buttons::ButtonController* owner, kensaku* criteria);
    QLabel* Label1;
    ProgressPanel* SSPanel1;
    QLabel* nke;
    QLabel* Label2;
    QLabel* Image1;
    QListWidget* List1;
    QPushButton* ok;
    QPushButton* can;
    QTimer* Timer1;

    QString searchPattern; // the pattern in lower case
    QString root;          // the root of the drive searched ("C:\")

    void Timer1_Timer();
    void SearchDrive();
    void ok_Click();
    void List1_DblClick();
    void can_Click();

    // The search window's picture: a magnifying glass over a page.
    static QPixmap picture();

  protected:
    void done(int r) override;

  private:
    void finish();
    buttons::ButtonController* owner_;
    bool closed_ = false;
    bool searched_ = false;
};

} // namespace pages
