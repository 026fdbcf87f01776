#pragma once
// The properties dialog: shows the facts of a button's target that the menu item collected.
#include "pages/bevel/bevelleddialog.h"
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/propinfo.h"
#include <QPixmap>

namespace pages {

class propet : public core::BevelledDialog {
    Q_OBJECT
  public:
    // props: the facts collected when the dialog was asked for; picture: the button's face.
    propet(const core::FileProps& props, const QPixmap& picture, QWidget* parent);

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
    core::FileProps props_;
    QPixmap picture_;
};

} // namespace pages
