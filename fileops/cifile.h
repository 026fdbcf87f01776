#pragma once
// The copy and move dialog: the target of a button goes into another folder, as a copy or as a
// move after which the button follows its file. It opens compact (source and destination only);
// "参照" uncovers the drive, folder and file lists. It stays beside the panel without blocking
// it, and the copy and move commands of any button re-target it while it is open.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace plat {
class DriveListBox;
class DirListBox;
class FileListBox;
} // namespace plat

namespace fileops {

class FileController;

// A folder path ending in "\" ("C:\DATA" -> "C:\DATA\").
QString withBackslash(const QString& folder);
// The folder part of a path: everything up to and including its last "\" ("" when none).
QString folderPartOf(const QString& path);

class CIFile : public QDialog {
    Q_OBJECT
  public:
    CIFile(FileController* owner, QWidget* parent);

    QLabel* cap;
    QLabel* MCopyCap;
    QLabel* MCopyName; // the source path
    QLabel* SCopyCap;
    QLineEdit* SCopyName; // the destination folder
    QPushButton* san;
    QPushButton* ok;
    QPushButton* no;
    QLabel* Label1;
    QLabel* Label2;
    plat::DriveListBox* Drive1;
    plat::DirListBox* Dir1;
    plat::FileListBox* File1;

    int copyBtn = 0; // the button whose target the dialog acts on

    // The opening steps: mode, button, title and labels from the main window's moveMode and
    // selBtn. The destination and the lists stay as they are.
    void Open();
    // The lists are uncovered.
    bool expanded() const { return expanded_; }

    void Form_Load();
    void Drive1_Change();
    void Dir1_Change();
    void san_Click();
    void ok_Click();
    void no_Click();

  private:
    bool moving() const;
    QString word() const; // "コピー" or "移動"
    // The failure message; the dialog then closes.
    void fail(const QString& why);
    // Points the button that stood for source at dest (the one the dialog was opened for, or
    // whichever button now holds that target).
    void retarget(const QString& source, const QString& dest);

    FileController* owner_;
    bool expanded_ = false;
};

} // namespace fileops
