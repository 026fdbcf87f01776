#pragma once
// The properties dialog: shows the facts of a button's target that the menu item collected.
#include "pages/bevel/bevelleddialog.h"
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace core {

class FileZelnori;

class propet : public BevelledDialog {
    Q_OBJECT
  public:
    explicit propet(FileZelnori* owner);

    QGroupBox* SSFrame1;
    QLabel* Picture1; // the button's picture
    QLabel* Pname;
    QLabel* Pfname;
    QLabel* Pkanname;
    QLabel* Piconame;
    QLabel* Pdate;
    QLabel* Psize;
    QLabel* Pzoksei;
    QFrame* Line1;
    QPushButton* ok;

    void Form_Load();

  private:
    FileZelnori* owner_;
};

} // namespace core
