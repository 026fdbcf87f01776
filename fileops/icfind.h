#pragma once
// The icon chooser: every icon of a file side by side in a scrolling strip; a click previews
// one, "変更" puts it on the button and records the file and index.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <vector>

namespace fileops {

class FileController;

// One cell of the strip: shows an icon, reports clicks.
class IconCell : public QLabel {
    Q_OBJECT
  public:
    IconCell(int index, QWidget* parent);
    int index() const { return index_; }
    // The cell's picture: the icon drawn at its top-left corner.
    QImage image;
  signals:
    void Click(int index);

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    int index_;
};

class icfind : public QDialog {
    Q_OBJECT
  public:
    icfind(FileController* owner, QWidget* parent);

    QWidget* bak;               // the strip
    std::vector<IconCell*> pic; // its cells, pic[0] always there
    QScrollBar* hs;
    QLabel* Label2;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* sp;
    QLabel* Label4;
    QLineEdit* iname;
    QPushButton* san;
    QPushButton* ok;
    QPushButton* no;

    QString iconFile;      // the file whose icons the strip shows
    int iconSel = 0;       // the chosen icon
    int iconCount = 0;     // highest icon index shown
    int stripMinWidth = 0; // the strip's width when the dialog opened

    void hs_Change();
    void hs_Scroll();
    void pic_Click(int index);
    void san_Click();
    void ok_Click();
    void no_Click();

  private:
    void fillCell(int k);
    // Counts the icons of iconFile, shows the count and fills the strip.
    void showIcons();
    void addCell(int k);

    FileController* owner_;
    QString browsed_;   // the file chosen in the last browse of this dialog
    int iconTotal_ = 0; // icons in iconFile
};

} // namespace fileops
