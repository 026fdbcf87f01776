#pragma once
// The attribute dialog: read-only, hidden, system and archive of a button's target.
#include "pages/bevel/bevelleddialog.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "core/propinfo.h"

namespace fileops {

// The boxes are marked from a stored attribute word only for the fifteen combinations of the
// four bits (1 to 7 and 32 to 39); every other word (none, a folder) leaves them unmarked.
bool marksAttributes(int attributes);

class zokhen : public core::BevelledDialog {
    Q_OBJECT
  public:
    // props: the target and the attributes it had when the dialog was asked for.
    zokhen(const core::FileProps& props, QWidget* parent);

    QLabel* Label1;
    QCheckBox* r; // read-only, 1
    QCheckBox* h; // hidden, 2
    QCheckBox* s; // system, 4
    QCheckBox* a; // archive, 32
    QPushButton* ok;
    QPushButton* no;

    void Form_Load();
    void ok_Click();
    void no_Click();

  private:
    core::FileProps props_;
};

} // namespace fileops
