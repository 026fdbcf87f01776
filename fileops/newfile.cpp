// New documents, bitmaps and folders.
#include "newfile.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/filelists.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/errors.h"
#include "platform/filesystem/files.h"
#include "platform/formats/codepage.h"
#include "platform/formats/pictures.h"
#include "platform/formats/richtext.h"
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QValidator>

namespace fileops {

using namespace core;

namespace {

// The dialog title, shared by every message box the dialog shows, so the warnings read as coming
// from the new-file dialog.
const QString kTitle = QStringLiteral("新規作成");
// Upper bound for a bitmap side; isPictureSideText compares the typed number against it, so "4096"
// passes and "4097" is refused.
constexpr int kMaxPictureSide = 4096;

// Refuses every keystroke that would leave anything but a side from 1 to 4096 (or nothing).
class SideValidator : public QValidator {
  public:
    using QValidator::QValidator;
    // An empty box is Intermediate, so the user can clear it and type again; text that passes
    // isPictureSideText is Acceptable; anything else is Invalid and the keystroke is dropped, e.g.
    // "5000" or "0".
    State validate(QString& input, int&) const override {
        return isPictureSideText(input) ? (input.isEmpty() ? Intermediate : Acceptable) : Invalid;
    }
};

// Appends a backslash unless one is there, so a root such as "C:\" is not doubled while "C:\docs"
// becomes "C:\docs\"; the previews glue the name straight onto this.
QString folderOf(const plat::DirListBox* dir) {
    QString p = dir->path();
    if (!p.endsWith(u'\\')) p += u'\\';
    return p;
}

// The controls every tab has: where (label, drive list, folder list), the name (label, text box
// holding "無題"), the preview (label, label), the opt-out check box and "作成".
// layOutTab() makes them into the form's members named here.
struct TabParts {
    // Each member is a reference to one of the form's pointer members, so the assignments in
    // layOutTab fill in the form's own fields; the struct is built in the call and used only
    // during it.
    QLabel*& pathLabel;
    plat::DriveListBox*& drive;
    plat::DirListBox*& dir;
    QLabel*& nameLabel;
    QLineEdit*& name;
    QLabel*& previewLabel;
    PathPreview*& preview;
    QCheckBox*& check;
    QPushButton*& make;
};

// Makes those controls on a tab and lays them out: where on the left, the name and the tab's own
// fields (already made on the tab) on the right, the preview, the check box and "作成" below.
void layOutTab(QWidget* tab, const QString& nameCaption, const QString& previewCaption,
               const std::vector<std::pair<QWidget*, int>>& fields, const TabParts& t) {
    t.pathLabel = new QLabel(QStringLiteral("作成先パス："), tab);
    t.drive = new plat::DriveListBox(tab);
    t.dir = new plat::DirListBox(tab);
    t.nameLabel = new QLabel(nameCaption, tab);
    t.name = new QLineEdit(QStringLiteral("無題"), tab);
    t.previewLabel = new QLabel(previewCaption, tab);
    t.preview = new PathPreview(tab);
    t.check = new QCheckBox(QStringLiteral("このファイルのボタンを登録しない"), tab);
    t.make = new QPushButton(QStringLiteral("作成"), tab);
    // The preview can be selected with the mouse, so the whole path can be copied.
    t.preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* g = new QGridLayout(tab);
    g->addWidget(t.pathLabel, 0, 0);
    g->addWidget(t.drive, 1, 0);
    g->addWidget(t.nameLabel, 0, 1);
    g->addWidget(t.name, 1, 1);
    // Rows 0 and 1 hold the captions and boxes; the tab's own fields start at row 2, each taking
    // its row count, so after the loop row is one past the last field: the stretching row.
    int row = 2;
    for (const auto& [field, rows] : fields) {
        g->addWidget(field, row, 1, rows, 1);
        row += rows;
    }
    // The folder list spans rows 2 to row; for the document tab (fields 1+1+1+2) row is 7 and it
    // covers rows 2 to 7; for the folder tab (no fields) row is 2 and it covers row 2 alone.
    g->addWidget(t.dir, 2, 0, row - 1, 1); // down to the stretching row
    // The stretching row takes all spare height, so the preview, check box and button stay at the
    // bottom.
    g->setRowStretch(row, 1);
    g->addWidget(t.previewLabel, row + 1, 0, 1, 2);
    g->addWidget(t.preview, row + 2, 0, 1, 2);
    g->addWidget(t.check, row + 3, 0);
    g->addWidget(t.make, row + 3, 1, Qt::AlignRight);
}

} // namespace

PathPreview::PathPreview(QWidget* parent) : QLabel(parent) {
    // A long path does not widen the dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

// Elides in the middle to the contents width, e.g. "C:\…\無題.txt"; text() keeps the whole path, and
// createFile reads that, not this.
QString PathPreview::shownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

// Replaces QLabel's own painting: the elided text in the foreground colour, left aligned and
// vertically centred.
void PathPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// Empty is allowed so a box can be cleared while typing.
bool isPictureSideText(const QString& text) {
    if (text.isEmpty()) return true;
    // More than four characters or a leading zero is refused before the digit check; so "0" and
    // "0123" fail, and the smallest side that passes is 1.
    if (text.size() > 4 || text[0] == u'0') return false;
    // Only ASCII digits pass, so signs, blanks and other digit forms are refused before toInt is
    // called.
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    // Four digits can still exceed the limit: "4097" and "9999" fail here.
    return text.toInt() <= kMaxPictureSide;
}

// Returns "" when the name can be used; otherwise the message to show, with wording for a file or
// a folder.
QString nameProblem(const QString& name, bool folder) {
    // A blank or whitespace-only name gets the "please enter a name" message; a name with
    // surrounding blanks passes this test.
    if (name.trimmed().isEmpty())
        return folder ? QStringLiteral("フォルダ名を入力してください。")
                      : QStringLiteral("ファイル名を入力してください。");
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // Any character from the forbidden set, or a control character below 0x20, gets the refusal;
    // control characters get the same message although it lists only the visible set.
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return (folder ? QStringLiteral("フォルダ名") : QStringLiteral("ファイル名")) +
                   QStringLiteral("には次の文字は使えません。\n\\ / : * ? \" < > |");
    return QString();
}

newfile::newfile(FileController* owner, QWidget* parent) : QDialog(parent), owner_(owner) {
    setObjectName("newfile");
    setWindowTitle(kTitle);
    Label9 = new QLabel(QStringLiteral("作成したいタブをクリックしてください"), this);
    SSTab1 = new QTabWidget(this);
    no = new QPushButton(QStringLiteral("取消"), this);

    // Documents.
    auto* tab1 = new QWidget;
    Label3 = new QLabel(QStringLiteral("拡張子："), tab1);
    Combo1 = new QComboBox(tab1);
    Label4 = new QLabel(QStringLiteral("新規文書への文字入力："), tab1);
    RichText1 = new plat::RichTextBox(tab1);
    // The document tab: extension label and list, input caption, and the rich-text box spanning
    // two rows, laid out under the name box.
    layOutTab(tab1, QStringLiteral("ファイル名（拡張子は省く）："), QStringLiteral("新規作成文書名："),
              {{Label3, 1}, {Combo1, 1}, {Label4, 1}, {RichText1, 2}},
              {Label1, Drive1, Dir1, Label2, Text1, Label6, fullname, Check1, txok});
    SSTab1->addTab(tab1, QStringLiteral("文書ファイル"));

    // Bitmaps.
    auto* tab2 = new QWidget;
    Frame1 = new QGroupBox(QStringLiteral("サイズ（ピクセル）"), tab2);
    Label16 = new QLabel(QStringLiteral("幅  ："), Frame1);
    wi = new QLineEdit(Frame1);
    Label15 = new QLabel(QStringLiteral("高さ："), Frame1);
    he = new QLineEdit(Frame1);
    auto* fg = new QGridLayout(Frame1);
    fg->addWidget(Label16, 0, 0);
    fg->addWidget(wi, 0, 1);
    fg->addWidget(Label15, 1, 0);
    fg->addWidget(he, 1, 1);
    // Each size box gets its own validator, parented to the box.
    for (QLineEdit* side : {wi, he})
        side->setValidator(new SideValidator(side));
    layOutTab(tab2, QStringLiteral("ファイル名（拡張子は省く）："), QStringLiteral("新規作成文書名："),
              {{Frame1, 1}}, {Label10, Drive2, Dir2, Label11, Text2, Label12, fullname2, Check2, bmpok});
    SSTab1->addTab(tab2, QStringLiteral("画像ファイル"));

    // Folders.
    auto* tab3 = new QWidget;
    layOutTab(tab3, QStringLiteral("フォルダ名："), QStringLiteral("新規作成フォルダ名："), {},
              {Label5, Drive3, Dir3, Label7, Text3, Label8, fullname3, Check3, foldok});
    SSTab1->addTab(tab3, QStringLiteral("フォルダ"));

    auto* v = new QVBoxLayout(this);
    v->addWidget(Label9);
    v->addWidget(SSTab1, 1);
    v->addWidget(no, 0, Qt::AlignRight);
    // The dialog has a fixed size, given in twips and converted to pixels.
    setFixedSize(plat::twipsToPx(7500), plat::twipsToPx(6600));

    // Load: the extensions, the previews, the size of the drawing surface, centred.
    Combo1->addItems({".txt", ".doc", ".rtf", ".wri", ".ini"});
    Combo1->setCurrentIndex(0);
    // The drawing surface gets its starting size before the size boxes are filled; they then show
    // its pixel size. The signals are connected only later, so these setText calls do not resize
    // the surface again.
    resizePic(plat::twipsToPx(492), plat::twipsToPx(444));
    wi->setText(QString::number(pic.width()));
    he->setText(QString::number(pic.height()));
    // The previews are filled once by hand, because the textChanged connections below do not exist
    // yet.
    Text1_Change();
    Text2_Change();
    Text3_Change();
    // Centring comes after setFixedSize, so it uses the final size.
    CenterForm(this);

    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
    connect(Text3, &QLineEdit::textChanged, this, [this] { Text3_Change(); });
    connect(Dir1, &plat::DirListBox::Change, this, [this] { Dir1_Change(); });
    connect(Dir2, &plat::DirListBox::Change, this, [this] { Dir2_Change(); });
    connect(Dir3, &plat::DirListBox::Change, this, [this] { Dir3_Change(); });
    connect(Drive1, &plat::DriveListBox::Change, this, [this] { Drive1_Change(); });
    connect(Drive2, &plat::DriveListBox::Change, this, [this] { Drive2_Change(); });
    connect(Drive3, &plat::DriveListBox::Change, this, [this] { Drive3_Change(); });
    // activated fires only on the user's choice, not on the setCurrentIndex above.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    connect(wi, &QLineEdit::textChanged, this, [this] { wi_Change(); });
    connect(he, &QLineEdit::textChanged, this, [this] { he_Change(); });
    connect(txok, &QPushButton::clicked, this, [this] { txok_Click(); });
    connect(bmpok, &QPushButton::clicked, this, [this] { bmpok_Click(); });
    connect(foldok, &QPushButton::clicked, this, [this] { foldok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    // Return in a tab's boxes makes what that tab makes.
    plat::setReturnKeys(this, {{tab1, txok}, {tab2, bmpok}, {tab3, foldok}});
}

// ---- previews ----

void newfile::Text1_Change() {
    // Folder, name and chosen extension, e.g. "C:\docs" + "無題" + ".txt" gives "C:\docs\無題.txt".
    fullname->setText(folderOf(Dir1) + Text1->text() + Combo1->currentText());
}
void newfile::Dir1_Change() {
    Text1_Change();
}
void newfile::Combo1_Click() {
    Text1_Change();
}
void newfile::Text2_Change() {
    // A bitmap always gets ".bmp", whatever the name holds.
    fullname2->setText(folderOf(Dir2) + Text2->text() + QStringLiteral(".bmp"));
}
void newfile::Dir2_Change() {
    Text2_Change();
}
void newfile::Text3_Change() {
    // A folder's preview has no extension.
    fullname3->setText(folderOf(Dir3) + Text3->text());
}
void newfile::Dir3_Change() {
    Text3_Change();
}

// ---- drives ----

void newfile::driveChange(plat::DriveListBox* drive, plat::DirListBox* dir) {
    plat::followDrive(drive, dir);
}
void newfile::Drive1_Change() {
    driveChange(Drive1, Dir1);
}
void newfile::Drive2_Change() {
    driveChange(Drive2, Dir2);
}
void newfile::Drive3_Change() {
    driveChange(Drive3, Dir3);
}

// ---- the drawing surface ----

void newfile::resizePic(int width, int height) {
    // Replaces the surface with a new white RGB32 image; nothing drawn before is kept.
    pic = QImage(width, height, QImage::Format_RGB32);
    pic.fill(Qt::white);
}

void newfile::wi_Change() {
    // An empty or refused width leaves the surface as it was; each accepted keystroke resizes it,
    // e.g. typing "80" resizes to width 8, then to width 80, keeping the height.
    if (wi->text().isEmpty() || !isPictureSideText(wi->text())) return;
    resizePic(wi->text().toInt(), pic.height());
}

void newfile::he_Change() {
    // Same as wi_Change for the height, keeping the current width.
    if (he->text().isEmpty() || !isPictureSideText(he->text())) return;
    resizePic(pic.width(), he->text().toInt());
}

// ---- making ----

bool newfile::checkName(const QString& name, bool folder) {
    const QString problem = nameProblem(name, folder);
    if (problem.isEmpty()) return true;
    plat::MsgBox(problem, plat::vbOKOnly | plat::vbExclamation, kTitle);
    return false;
}

void newfile::reportFailure(const QString& what, const QString& why) {
    plat::MsgBox(what + QStringLiteral("\n") + why, plat::vbOKOnly | plat::vbExclamation, kTitle);
}

bool newfile::mayReplace() {
    // A link gets its own question, and only Yes goes on.
    if (plat::IsLink(fullPath))
        return plat::MsgBox(plat::replaceLinkQuestion(fullPath),
                            plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                            QStringLiteral("上書き確認")) == plat::vbYes;
    // A missing path gives -1 and goes on without a question; so does a path that is a directory.
    const int attr = plat::GetAttrOr(fullPath, -1);
    if (attr < 0 || (attr & plat::vbDirectory)) return true;
    // Any answer but No goes on, unlike the link question, which needs Yes.
    return plat::MsgBox(QStringLiteral("ファイルは既に存在します。上書きしますか"),
                        plat::vbYesNo | plat::vbQuestion | plat::vbSystemModal,
                        QStringLiteral("上書き確認")) != plat::vbNo;
}

void newfile::createFile(PathPreview* preview, QLineEdit* name, QCheckBox* noButton, const QString& failure,
                         const std::function<void()>& write) {
    // fullPath must be set before the checks and the write, because mayReplace and the write
    // callbacks read it; it is the preview's whole text, not its elided form.
    fullPath = preview->text();
    // Only the typed name is checked; the folder part comes from the folder list.
    if (!checkName(name->text(), false)) return;
    if (!mayReplace()) return;
    try {
        write(); // the new content goes beside an old file and replaces it whole
    } catch (const plat::RuntimeError& e) {
        reportFailure(failure, e.text());
        return;
    }
    // The button is registered only after the write succeeded; the check box is an opt-out.
    if (!noButton->isChecked()) owner_->buttons().RegisterFile(fullPath);
    accept();
}

void newfile::txok_Click() {
    createFile(fullname, Text1, Check1, QStringLiteral("文書ファイルを作成できませんでした。"), [this] {
        // An empty text box gives a zero-byte file; otherwise the format follows the path's last
        // four characters, so ".rtf" in any case gives rich text and every other extension, ".doc"
        // and ".wri" included, gives plain text.
        if (RichText1->Text().isEmpty())
            plat::writeFileAtomic(fullPath, QByteArray());
        else
            RichText1->SaveFile(fullPath, fullPath.right(4).toUpper() == QLatin1String(".RTF")
                                              ? plat::rtfRTF
                                              : plat::rtfText);
    });
}

void newfile::bmpok_Click() {
    // The bitmap takes the surface at its current size, i.e. the last accepted width and height.
    createFile(fullname2, Text2, Check2, QStringLiteral("画像ファイルを作成できませんでした。"),
               [this] { plat::SavePicture(pic, fullPath); });
}

void newfile::foldok_Click() {
    // The folder path comes from the preview, as for files.
    fullPath = fullname3->text();
    if (!checkName(Text3->text(), true)) return;
    const QString failed = QStringLiteral("フォルダを作成できませんでした。");
    // Anything already at that path, file or folder, is refused; folders get no replace question.
    if (plat::GetAttrOr(fullPath, -1) >= 0) {
        reportFailure(failed, QStringLiteral("同じ名前のフォルダまたはファイルが既に存在します。"));
        return;
    }
    // The parent folder is checked separately, so a missing parent gets its own message rather
    // than the error MkDir would raise.
    if (!plat::FolderExists(Dir3->path())) {
        reportFailure(failed, QStringLiteral("作成先のフォルダが見つかりません。"));
        return;
    }
    try {
        plat::MkDir(fullPath);
    } catch (const plat::RuntimeError& e) {
        reportFailure(failed, e.text());
        return;
    }
    // The folder button is added only when the opt-out box is clear.
    if (!Check3->isChecked()) AddFolderButton();
    accept();
}

// The column grows only when registerFolder reports that it added the button.
void newfile::AddFolderButton() {
    // The folder button as the folder dialog makes it: the shell's folder icon (3), the whole
    // path as caption; a folder that is already a button is refused with a message.
    if (owner_->buttons().registerFolder(fullPath, false)) owner_->column().growPanelStep3();
}

// Cancel closes the dialog with nothing made.
void newfile::no_Click() {
    reject();
}

// ---- the menu items ----

void FileController::Cnewfile_Click() {
    // An empty text goes to ShowTip before the dialog opens, as in the other menu items.
    ShowTip(QString());
    // The dialog lives on the stack; showModal returns only after it closes.
    newfile dlg(this, column_.dialogParent());
    plat::dialogs().showModal(&dlg);
}

} // namespace fileops
