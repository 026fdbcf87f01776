#pragma once
// The file association dialog: makes the extension of the chosen button's target belong to
// another of the desktop's file types.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace fileops {

// The extension of a path, dot included: the text from its last "."; the whole path when it
// holds no "." ("C:\a.b\c" gives ".b\c").
QString extensionOf(const QString& path);
// Whether extensionOf gave a real extension (not empty, not "." alone, no "\" in it).
bool isExtension(const QString& ext);
// The program part of a command: the shortest prefix of at least two characters that ends in
// a double quote, else the whole command.
QString cutCommand(const QString& command);

class RegSetForm : public QDialog {
    Q_OBJECT
  public:
    explicit RegSetForm(const QString& assocExt, QWidget* parent = nullptr);

    QString assocExt;
    // Parallel lists, one entry per file type: class name, description, program of its command.
    QStringList List1, List2, List3;
    int listIndex = 0;

    QLabel* Label4;
    QLabel* Label5;
    QLabel* kakname;
    QComboBox* Combo2;
    QLabel* Label6;
    QLabel* Label1;
    QPushButton* ok;
    QPushButton* no;

    void ScanFileTypes();
    void Combo2_Click();
    void ok_Click();
    void no_Click();

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void Form_Load();
    void appendType(const QString& cls);
};

} // namespace fileops
