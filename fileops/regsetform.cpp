/*
 * Offers the desktop's file types for one extension and sets the chosen one as that extension's
 * class. The constructor builds the form and loads it at once: entry 0 is the extension's current
 * type, then each class named by a dotted key under the classes root is added once, filling three
 * parallel lists and the combo box in step. Choosing in the combo sets listIndex and shows the
 * class and its command's program; Change writes the class as the extension key's default value
 * and closes, reporting a failure at once or when the desktop's rebuild ends.
 */
#include "regsetform.h"
#include "buttons/buttoncontroller.h"
#include "core/filezelnori.h"
#include "fileops/filecontroller.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/screen.h"
#include <QGridLayout>
#include <QTimer>

namespace fileops {

namespace {

// The buffer size passed to every registry read; kMaxKeys caps how many root keys the scan
// enumerates.
constexpr int kBuffer = 512;
constexpr int kMaxKeys = 32000;

// The default value of a key under the classes root, trimmed; empty when it cannot be read.
QString readKey(plat::HKEY root, const QString& key) {
    QString value;
    plat::RegQueryValue(root, key, &value, kBuffer);
    return value.trimmed();
}

} // namespace

QString extensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // No dot gives the whole path back, which isExtension then refuses unless it happens to start
    // with a dot.
    return dot < 0 ? path : path.mid(dot);
}

bool isExtension(const QString& ext) {
    // ".b\c" from "C:\a.b\c" is refused by the backslash test, and "." alone by the length test.
    return ext.size() >= 2 && ext.startsWith(u'.') && !ext.contains(u'\\');
}

QString cutCommand(const QString& command) {
    // The search starts at index 1, so an opening quote at 0 is skipped: "\"C:\p.exe\" \"%1\""
    // gives "\"C:\p.exe\""; "notepad.exe %1" has no quote and comes back whole.
    const qsizetype quote = command.indexOf(u'"', 1);
    return quote < 0 ? command : command.left(quote + 1);
}

RegSetForm::RegSetForm(const QString& ext, QWidget* parent) : QDialog(parent), assocExt(ext) {
    setObjectName("RegSetForm");
    setWindowTitle(QStringLiteral("関連付け"));
    Label4 = new QLabel(QStringLiteral("関連付けたいファイルを選択して変更を押して下さい"), this);
    Label5 = new QLabel(QStringLiteral("拡張子："), this);
    kakname = new QLabel(this);
    Combo2 = new QComboBox(this);
    Label6 = new QLabel(QStringLiteral("関連付けられているファイル名："), this);
    Label1 = new QLabel(this);
    ok = new QPushButton(QStringLiteral("変更"), this);
    no = new QPushButton(QStringLiteral("取消"), this);
    auto* g = new QGridLayout(this);
    g->addWidget(Label4, 0, 0, 1, 3);
    g->addWidget(Label5, 1, 0);
    g->addWidget(kakname, 1, 1, 1, 2);
    g->addWidget(Combo2, 2, 0, 1, 3);
    g->addWidget(Label6, 3, 0, 1, 3);
    g->addWidget(Label1, 4, 0, 1, 3);
    g->addWidget(ok, 5, 1);
    g->addWidget(no, 5, 2);
    resize(plat::twipsToPx(6168), plat::twipsToPx(2052));
    connect(Combo2, &QComboBox::activated, this, [this](int) { Combo2_Click(); });
    connect(ok, &QPushButton::clicked, this, [this] { ok_Click(); });
    connect(no, &QPushButton::clicked, this, [this] { no_Click(); });
    plat::setReturnKeys(this, {{this, ok}});
    // Loading runs in the constructor, so the whole scan is done before the dialog is shown.
    Form_Load();
}

void RegSetForm::showEvent(QShowEvent* e) {
    // The reject for an empty extension is queued with a zero timer, so it runs after the show
    // completes rather than inside it.
    QDialog::showEvent(e);
    // Nothing to associate: the dialog closes as soon as it opens.
    if (assocExt.isEmpty()) QTimer::singleShot(0, this, [this] { reject(); });
}

// Keeps List1, List2, List3 and the combo items in step: entry i is the same type in all four,
// which Combo2_Click and ok_Click rely on.
void RegSetForm::appendType(const QString& cls) {
    List1 << cls;
    const QString description = readKey(plat::HKEY_CLASSES_ROOT, cls);
    List2 << description;
    Combo2->addItem(description);
    List3 << cutCommand(readKey(plat::HKEY_CLASSES_ROOT, cls + QStringLiteral("\\shell\\open\\command")));
}

void RegSetForm::Form_Load() {
    // With no extension nothing is read and the lists stay empty; showEvent closes the dialog.
    if (assocExt.isEmpty()) return;
    core::CenterForm(this);
    kakname->setText(assocExt);
    // Entry 0: the type the extension has now (empty when it has none).
    appendType(readKey(plat::HKEY_CLASSES_ROOT, assocExt));
    ScanFileTypes();
    // List1[0] and List3[0] exist, because appendType above always adds an entry, even an empty
    // one.
    Label1->setText(List1[0] + QStringLiteral("  ") + List3[0]);
}

void RegSetForm::ScanFileTypes() {
    plat::HKEY root = 0;
    // When the root cannot be opened the loop does not run and only entry 0 is offered.
    const bool opened = plat::RegOpenKey(plat::HKEY_CLASSES_ROOT, QString(), &root) == plat::ERROR_SUCCESS;
    plat::setBusyCursor(true);
    // At most kMaxKeys + 1 keys are read; the normal end is ERROR_NO_MORE_ITEMS.
    for (int i = 0; opened && i <= kMaxKeys; ++i) {
        QString name;
        const long r = plat::RegEnumKey(root, quint32(i), &name, kBuffer);
        if (r == plat::ERROR_NO_MORE_ITEMS) break;
        if (r != plat::ERROR_SUCCESS) continue; // an entry that cannot be read is left out
        if (!name.startsWith(u'.')) continue;
        const QString cls = readKey(root, name);
        // A class is added once, however many extensions name it; the current type, already at
        // entry 0, is not repeated.
        if (cls.isEmpty() || List1.contains(cls)) continue;
        appendType(cls);
    }
    if (opened) plat::RegCloseKey(root);
    Combo2->setCurrentIndex(0);
    // The selection goes back to entry 0 and the label is refreshed from it.
    Combo2_Click();
    plat::setBusyCursor(false);
}

void RegSetForm::Combo2_Click() {
    // An empty combo gives -1, which becomes 0; the size check then leaves listIndex as it was.
    const int i = qMax(0, Combo2->currentIndex());
    if (i >= List1.size()) return;
    listIndex = i;
    Label1->setText(List1[i] + QStringLiteral("  ") + List3[i]);
}

void RegSetForm::ok_Click() {
    // value() gives an empty class when listIndex is out of range.
    const QString cls = List1.value(listIndex);
    plat::HKEY root = 0;
    long r = plat::RegOpenKey(plat::HKEY_CLASSES_ROOT, QString(), &root);
    // The desktop's database is rebuilt while the panel goes on; a failure is told when it comes
    // (the dialog is gone by then; the panel stays).
    const auto report = [ext = assocExt](long result) {
        QString why = QStringLiteral("ファイルの種類のデータベースに書き込めません。");
        if (result == plat::ERROR_BADDB) why = QStringLiteral("関連付けの設定ファイルが読み込めません。");
        if (result == plat::ERROR_ACCESS_DENIED || result == plat::ERROR_INVALID_PARAMETER)
            why = QStringLiteral("この拡張子は関連付けできません。");
        plat::MsgBox(ext + QStringLiteral(" の関連付けを変更できませんでした。\n") + why,
                     plat::vbOKOnly | plat::vbCritical, QStringLiteral("関連付け"));
    };
    if (r == plat::ERROR_SUCCESS) {
        // The callback runs when the rebuild ends and reports only a failure, through the same
        // messages.
        r = plat::RegSetValue(root, assocExt, plat::REG_SZ, cls, [report](long rebuilt) {
            if (rebuilt != plat::ERROR_SUCCESS) report(rebuilt);
        });
        plat::RegCloseKey(root);
    }
    // A failure to open the root or to set the value is reported now.
    if (r != plat::ERROR_SUCCESS) report(r);
    // The dialog closes whatever the result.
    accept();
}

void RegSetForm::no_Click() {
    reject();
}

void FileController::Kzuke_Click() {
    const QString ext = fileops::extensionOf(store_.page().path(column_.selectedButton()));
    // Only a real extension opens the dialog; "C:\a.b\c" gives ".b\c" and is refused here.
    if (!fileops::isExtension(ext)) {
        plat::MsgBox(QStringLiteral("このファイルには拡張子がないため、関連付けできません"),
                     plat::vbOKOnly | plat::vbCritical, QStringLiteral("関連付け"));
        return;
    }
    fileops::RegSetForm form(ext, column_.dialogParent());
    plat::dialogs().showModal(&form);
}

} // namespace fileops
