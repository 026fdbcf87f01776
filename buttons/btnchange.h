#pragma once
// The swap dialog: the button it was opened for trades places with one chosen from the list of
// the page's buttons. It stays beside the panel without blocking it, and closes when the
// buttons of the page move under it (a deletion, another page); buttons added or renamed meanwhile
// show in its list.
#include "pages/bevel/bevelleddialog.h"
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace buttons {

class ButtonController;

class btnchange : public core::BevelledDialog {
    Q_OBJECT
  public:
    btnchange(ButtonController* owner, QWidget* parent);

    QLabel* Label1;
    QLabel* Label2;
    QListWidget* List1; // list index = button index
    QLabel* Label3;
    QLabel* mir; // caption of the button the dialog was opened for
    QLabel* Label5;
    QLabel* sir; // caption of the button chosen in the list
    QPushButton* ok;
    QPushButton* no;

    int swapBtn = 0; // the button the dialog was opened for

    void Form_Load();
    void List1_Click();
    void ok_Click();
    void no_Click();

  private:
    // One row a button of the page, in order, with its name as the table holds it now.
    void listButtons();

    ButtonController* owner_;
};

} // namespace buttons
