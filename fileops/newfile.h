#pragma once
// The new-file dialog: a document (plain or rich text), a white bitmap or a folder, made where
// the user chooses and registered as a button unless the user asks not to.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

namespace plat {
class DriveListBox;
class DirListBox;
class RichTextBox;
} // namespace plat

namespace fileops {

class FileController;

// Whether a size field may hold this text: empty, or a whole number from 1 to 4096 written
// with ASCII digits and no leading zero.
bool isPictureSideText(const QString& text);
// The preview of the path about to be made: its text is the whole path; what shows is cut in
// the middle where it does not fit, so that the name's end and its extension stay in sight.
class PathPreview : public QLabel {
    Q_OBJECT
  public:
    explicit PathPreview(QWidget* parent);
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* e) override;
};

// The refusal for a file or folder name typed in the dialog, "" when the name can be used.
QString nameProblem(const QString& name, bool folder);

class newfile : public QDialog {
    Q_OBJECT
  public:
    newfile(FileController* owner, QWidget* parent);

    QLabel* Label9;
    QTabWidget* SSTab1;
    QPushButton* no;

    // "文書ファイル"
    QLabel* Label1;
    plat::DriveListBox* Drive1;
    plat::DirListBox* Dir1;
    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QComboBox* Combo1;
    QLabel* Label4;
    plat::RichTextBox* RichText1;
    QLabel* Label6;
    PathPreview* fullname;
    QCheckBox* Check1;
    QPushButton* txok;

    // "画像ファイル"
    QLabel* Label10;
    plat::DriveListBox* Drive2;
    plat::DirListBox* Dir2;
    QLabel* Label11;
    QLineEdit* Text2;
    QGroupBox* Frame1;
    QLabel* Label16;
    QLineEdit* wi;
    QLabel* Label15;
    QLineEdit* he;
    QLabel* Label12;
    PathPreview* fullname2;
    QCheckBox* Check2;
    QPushButton* bmpok;

    // "フォルダ"
    QLabel* Label5;
    plat::DriveListBox* Drive3;
    plat::DirListBox* Dir3;
    QLabel* Label7;
    QLineEdit* Text3;
    QLabel* Label8;
    PathPreview* fullname3;
    QCheckBox* Check3;
    QPushButton* foldok;

    // The drawing surface whose image a new bitmap receives (white, its size in pixels).
    QImage pic;
    // The path about to be made.
    QString fullPath;

    void Text1_Change();
    void Text2_Change();
    void Text3_Change();
    void Dir1_Change();
    void Dir2_Change();
    void Dir3_Change();
    void Drive1_Change();
    void Drive2_Change();
    void Drive3_Change();
    void Combo1_Click();
    void wi_Change();
    void he_Change();
    void txok_Click();
    void bmpok_Click();
    void foldok_Click();
    void no_Click();
    // Adds the button of the folder just made (fullPath) with the shell's folder icon.
    void AddFolderButton();

  private:
    void driveChange(plat::DriveListBox* drive, plat::DirListBox* dir);
    // The document and bitmap steps: the path from the preview, the name checked, the question
    // before a file is replaced, the writing, the button unless noButton is marked.
    void createFile(PathPreview* preview, QLineEdit* name, QCheckBox* noButton, const QString& failure,
                    const std::function<void()>& write);
    // Asks before a file is replaced; false when the user keeps the old one.
    bool mayReplace();
    // Reports a name the dialog refuses; true when the name is fine.
    bool checkName(const QString& name, bool folder);
    void reportFailure(const QString& what, const QString& why);
    void resizePic(int width, int height);

    FileController* owner_;
};

} // namespace fileops
