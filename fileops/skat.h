#pragma once
// The shortcut dialog: makes a Windows shortcut to the chosen button's target in a folder the
// user picks.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace plat {
class DriveListBox;
class DirListBox;
} // namespace plat

namespace fileops {

// The name suggested for a shortcut to target: the name part with its extension replaced by
// "lnk" ("EDIT.EXE" -> "EDIT.lnk"); a name without an extension, or a path without "\",
// gets ".lnk" added ("WINDOWS" -> "WINDOWS.lnk").
QString shortcutSuggestion(const QString& target);

class Skat : public QDialog {
    Q_OBJECT
  public:
    // target: the path the shortcut will point at.
    explicit Skat(const QString& target, QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* Text2; // shortcut name
    QLabel* Label2;
    QLineEdit* Text1; // destination folder
    QLabel* Label3;
    plat::DirListBox* Dir1;
    QLabel* Label4;
    plat::DriveListBox* Drive1;
    QPushButton* ok;
    QPushButton* no;

    void Dir1_Change();
    void Drive1_Change();
    void ok_Click();
    void no_Click();

  private:
    QString target_;
};

} // namespace fileops
