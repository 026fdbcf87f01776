/*
 * Turns the runtime's message-box style flags, prompts, file filters and colours into Qt dialogs,
 * and turns what the user does back into the runtime's return codes, Windows-form paths and packed
 * colours. Every real dialog gets a ScreenCentre, which centres it on Show and moves it again once
 * the window manager has framed it. dialogs() hands out an installed service when one is set,
 * otherwise the built-in real one; FakeDialogs records each request and answers from its queues.
 * The file also holds the per-form Return-key rule and the Japanese translations of Qt's own
 * texts.
 */
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QTranslator>
#include <cmath>

namespace plat {

QString appTitle() {
    return QStringLiteral("ぬもZelnori");
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    // Once dialogsClosed() is true no box is shown and the answer is empty, as for Cancel.
    if (dialogsClosed()) return QString();
    return dialogs().inputBox(prompt, title, defaultText).value_or(QString());
}

namespace {

// "exe file(*.exe)|*.exe|all file(*.*)|*.*" -> Qt's name filters. Windows patterns match without
// regard to case and "*.*" means every file, so both are widened for the Linux dialog.
QStringList qtFilters(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    // Parts come in label/pattern pairs, and a trailing label without patterns is dropped by the i
    // + 1 bound: "exe file(*.exe)|*.exe|all file(*.*)|*.*" gives "exe file(*.exe) (*.exe *.EXE)"
    // and "all file(*.*) (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList pats;
        for (QString p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // A match-all pattern replaces whatever this pair gathered so far, so "*.txt;*.*"
            // gives just "*".
            if (p == "*.*" || p == "*") {
                pats = {"*"};
                break;
            }
            pats << p.toLower() << p.toUpper();
        }
        // Patterns without letters, such as "*.1", come out twice from the lower/upper pair.
        pats.removeDuplicates();
        out << QStringLiteral("%1 (%2)").arg(parts[i], pats.join(' '));
    }
    return out;
}

// Keeps a dialog in the middle of the work area: placed when it is shown, after it has sized
// itself for its texts and before the window system maps it; once the window manager has
// framed it, put right if its frame turned out other than judged.
class ScreenCentre : public QObject {
  public:
    // Parented to the dialog, so it is destroyed with it; after each Show it polls every 50 ms.
    explicit ScreenCentre(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->installEventFilter(this);
        check_.setInterval(50);
        QObject::connect(&check_, &QTimer::timeout, this, [this] { settle(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || event->type() != QEvent::Show || inShow_) return false;
        inShow_ = true;
        // Calling event() directly gives the dialog its own Show handling, and with it its size,
        // before the move; returning true keeps Qt from delivering the same Show a second time.
        // inShow_ keeps a Show that arrives during that handling from being caught again.
        static_cast<QObject*>(dialog_)->event(event); // the dialog's own sizing first
        inShow_ = false;
        centreOnScreen(dialog_);
        checks_ = 0;
        check_.start();
        return true;
    }

  private:
    // Waits until the outer frame differs in size from the inside, which means the window manager
    // has framed it, or until 20 ticks (about one second) have passed. A dialog hidden meanwhile
    // stops the polling without a move.
    void settle() {
        const QRect frame = dialog_->frameGeometry();
        const bool framed = frame.size() != dialog_->size();
        if (!dialog_->isVisible() || (!framed && ++checks_ < 20)) {
            if (!dialog_->isVisible()) check_.stop();
            return;
        }
        check_.stop();
        const QPoint off = workArea().center() - frame.center();
        // An offset of at most one pixel on each axis is left alone.
        if (std::abs(off.x()) > 1 || std::abs(off.y()) > 1) dialog_->move(dialog_->pos() + off);
    }

    QWidget* dialog_;
    QTimer check_;
    int checks_ = 0;
    bool inShow_ = false;
};

// Qt's texts for the file dialog that Debian's Japanese translation leaves in English.
class QtTextsSupplement : public QTranslator {
  public:
    // No file is ever loaded into it, so it would otherwise count as empty.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Only file-icon type names are supplied; a null answer lets the next translator or the
        // source text stand.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static const std::pair<const char*, const char*> table[] = {
            {"Drive", "ドライブ"},
            {"Folder", "ファイル フォルダ"},
            {"File Folder", "ファイル フォルダ"},
            {"Shortcut", "ショートカット"},
            {"Unknown", "不明"},
        };
        for (const auto& [en, ja] : table)
            if (qstrcmp(source, en) == 0) return QString::fromUtf8(ja);
        return {};
    }
};

// The file dialog's size and date columns as the Windows shell writes them ("12KB",
// "2026/12/12 9:05"), whatever the locale of the session.
class ShellColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Columns 1 and 3 of a QFileSystemModel are size and date modified. Folders show no size, and
    // the hour has no leading zero. With any other source model the text is left unchanged.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3))
            if (auto* fs = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QModelIndex source = mapToSource(index);
                if (index.column() == 1)
                    return fs->isDir(source) ? QString() : shellSizeText(fs->size(source));
                return fs->lastModified(source).toString(QStringLiteral("yyyy/MM/dd H:mm"));
            }
        return QIdentityProxyModel::data(index, role);
    }
};

// A box as wide as its title: the window manager would cut a title longer than the box ("ぬも…
// ori"). Room is kept for the title bar's icon and buttons.
void holdTitle(QMessageBox& box) {
    // Adds a zero-height spacer across a new bottom row, so the box is at least as wide as the
    // title in bold plus five line heights. A box whose layout is not a grid is left as it is.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    const int need = fm.horizontalAdvance(box.windowTitle()) + 5 * fm.height();
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class RealDialogs : public Dialogs {
  public:
    int msgBox(const QString& text, int style, const QString& title) override {
        QMessageBox box(QApplication::activeWindow());
        // Owned by the box, so it dies when the box goes out of scope.
        new ScreenCentre(&box);
        box.setWindowTitle(title.isEmpty() ? appTitle() : title);
        box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // The icon bits and button bits are read apart: style 36 (vbYesNo | vbQuestion) gives 36 &
        // 0x70 = 32, the question icon, and 36 & 7 = 4, Yes and No.
        switch (style & 0x70) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        struct B {
            QString text;
            int result;
            QMessageBox::ButtonRole role;
        };
        std::vector<B> buttons;
        switch (style & 7) {
        case vbOKCancel:
            buttons = {{"OK", vbOK, QMessageBox::AcceptRole},
                       {"キャンセル", vbCancel, QMessageBox::RejectRole}};
            break;
        case vbAbortRetryIgnore:
            buttons = {{"中止(&A)", vbAbort, QMessageBox::RejectRole},
                       {"再試行(&R)", vbRetry, QMessageBox::AcceptRole},
                       {"無視(&I)", vbIgnore, QMessageBox::AcceptRole}};
            break;
        case vbYesNoCancel:
            buttons = {{"はい(&Y)", vbYes, QMessageBox::YesRole},
                       {"いいえ(&N)", vbNo, QMessageBox::NoRole},
                       {"キャンセル", vbCancel, QMessageBox::RejectRole}};
            break;
        case vbYesNo:
            buttons = {{"はい(&Y)", vbYes, QMessageBox::YesRole}, {"いいえ(&N)", vbNo, QMessageBox::NoRole}};
            break;
        case vbRetryCancel:
            buttons = {{"再試行(&R)", vbRetry, QMessageBox::AcceptRole},
                       {"キャンセル", vbCancel, QMessageBox::RejectRole}};
            break;
        default:
            buttons = {{"OK", vbOK, QMessageBox::AcceptRole}};
            break;
        }
        std::vector<QPushButton*> made;
        for (const B& b : buttons)
            made.push_back(box.addButton(b.text, b.role));
        // vbDefaultButton2 (256) gives index 1, the second button. An index past the buttons made
        // leaves Qt's own choice.
        int def = (style & 0x300) >> 8;
        if (def < int(made.size())) box.setDefaultButton(made[size_t(def)]);
        // vbSystemModal only keeps the box above other windows.
        if (style & vbSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        holdTitle(box);
        box.exec();
        for (size_t i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i]) return buttons[i].result;
        // Closed with Esc or the window's close box: the cancelling answer.
        return (style & 7) == vbYesNo ? vbNo : ((style & 7) == vbOKOnly ? vbOK : vbCancel);
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override {
        QInputDialog dlg(QApplication::activeWindow());
        new ScreenCentre(&dlg);
        dlg.setWindowTitle(title.isEmpty() ? appTitle() : title);
        dlg.setLabelText(QString(prompt).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        dlg.setTextValue(defaultText);
        dlg.setOkButtonText("OK");
        dlg.setCancelButtonText("キャンセル");
        // A rejected dialog gives nullopt; an accepted empty text gives "".
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.textValue();
    }

    std::optional<QString> openFile(const OpenFileRequest& req) override {
        QFileDialog dlg(QApplication::activeWindow(),
                        req.title.isEmpty() ? QStringLiteral("ファイルを開く") : req.title);
        new ScreenCentre(&dlg);
        // Qt's own widget dialog, so the proxy model and the translated texts apply.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setProxyModel(new ShellColumns(&dlg));
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        const QStringList filters = qtFilters(req.filter);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // filterIndex is 1-based; a value out of range leaves the first filter selected.
            int idx = req.filterIndex - 1;
            if (idx >= 0 && idx < filters.size()) dlg.selectNameFilter(filters[idx]);
        }
        // Without a folder of its own the dialog opens in the program's current folder.
        const QString start = hostPath(req.initDir.isEmpty() ? CurDir() : req.initDir);
        // An empty start leaves the dialog in Qt's own choice of folder.
        if (!start.isEmpty()) dlg.setDirectory(start);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        // ExistingFile allows only one file, the first and only one selected.
        return windowsPath(dlg.selectedFiles().first());
    }

    int showModal(QDialog* form) override {
        if (dialogsClosed()) return QDialog::Rejected;
        // A form that placed itself stays there; any other opens in the middle of the screen.
        if (!form->testAttribute(Qt::WA_Moved)) new ScreenCentre(form);
        return form->exec();
    }

    void showModeless(QDialog* form) override {
        // Same placement rule as showModal, but the call returns at once.
        if (!form->testAttribute(Qt::WA_Moved)) new ScreenCentre(form);
        form->show();
        form->raise();
        form->activateWindow();
    }

    std::optional<long> chooseColor(long initial) override {
        // Red is in bits 0–7, green in 8–15 and blue in 16–23, so 0x0000FF opens on pure red.
        // Higher bits are ignored.
        const QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF));
        const QColor c =
            QColorDialog::getColor(start, QApplication::activeWindow(), QStringLiteral("色の設定"));
        // An invalid colour means the dialog was cancelled.
        if (!c.isValid()) return std::nullopt;
        return long(c.red()) | (long(c.green()) << 8) | (long(c.blue()) << 16);
    }
};

RealDialogs g_real;

// The Return rule of one form (see setReturnKeys).
class ReturnKeys : public QObject {
  public:
    // Parented to the form, so it lives as long as the form.
    ReturnKeys(QDialog* form, const std::vector<ReturnButton>& accepting, QPushButton* named)
        : QObject(form), form_(form), accepting_(accepting), named_(named) {
        form->installEventFilter(this);
        clearDefaults();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != form_) return false;
        // Buttons made after the rule was set get it too; the dialog picks a default when shown.
        if (event->type() == QEvent::Show) clearDefaults();
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Only a bare Return or Enter counts; keypad Enter is treated as plain, while Shift+Return
        // and the like pass through.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        QWidget* focus = form_->focusWidget();
        // A focused push button is pressed even when it is not in the accepting list.
        if (auto* pb = qobject_cast<QPushButton*>(focus)) {
            press(pb);
            return true;
        }
        // The first pair whose part is or contains the focused box wins, so the order of accepting
        // decides between nested parts.
        if (singleLine(focus))
            for (const ReturnButton& r : accepting_)
                if (r.part && r.button && (r.part == focus || r.part->isAncestorOf(focus))) {
                    press(r.button);
                    return true;
                }
        if (named_) {
            press(named_);
            return true;
        }
        // Return is swallowed in every case that gets here, so QDialog's own default-button
        // handling never runs.
        return true; // no default: Return does nothing
    }

  private:
    // Line edits, spin boxes and editable combo boxes count as single-line boxes.
    static bool singleLine(const QWidget* w) {
        if (!w) return false;
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) return true;
        const auto* combo = qobject_cast<const QComboBox*>(w);
        return combo && combo->isEditable();
    }
    static void press(QAbstractButton* b) {
        // A disabled or hidden button is not clicked, and the key is still swallowed.
        if (b->isEnabled() && b->isVisible()) b->click();
    }
    void clearDefaults() {
        for (QPushButton* pb : form_->findChildren<QPushButton*>()) {
            // Buttons that belong to a child window keep their own settings.
            if (pb->window() != form_) continue;
            // With autoDefault off, focus alone never makes a button the default; only named_ is.
            pb->setAutoDefault(false);
            pb->setDefault(pb == named_);
        }
    }

    QDialog* form_;
    std::vector<ReturnButton> accepting_;
    QPushButton* named_;
};

// An empty queue and a queued nullopt both mean Cancel; only a queued value gives an answer.
std::optional<QString> takeAnswer(std::deque<std::optional<QString>>& queue) {
    if (queue.empty()) return std::nullopt;
    const bool has = queue.front().has_value();
    const QString text = has ? *queue.front() : QString();
    queue.pop_front();
    if (!has) return std::nullopt;
    return text;
}
Dialogs* g_dialogs = nullptr;

} // namespace

void centreOnScreen(QWidget* window) {
    const QRect area = workArea();
    // The frame the window will get, judged by the frame of the window it belongs to.
    QMargins frame;
    // The margins are taken from the owner's frame; a window without a parent is placed as if it
    // had no frame.
    if (const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        const QRect outer = owner->frameGeometry(), inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    // Example: a work area of 0,0 1920×1040, a window of 400×200 and a frame of 1,30,1,1 give an
    // outer size of 402×231. The window then moves to x = 759 + 1 = 760 and y = 404 + 30 = 434.
    const QSize outer = window->size().grownBy(frame);
    // A window not yet mapped is placed by its inside; the frame goes round it.
    window->move(area.x() + (area.width() - outer.width()) / 2 + frame.left(),
                 area.y() + (area.height() - outer.height()) / 2 + frame.top());
}

QString shellSizeText(qint64 bytes) {
    // Rounds up to whole kilobytes: 0 and negative sizes give 0KB, 1 and 1024 bytes give 1KB, 1025
    // bytes give 2KB. Japanese grouping then turns 1263616 bytes into "1,234KB".
    const qint64 kb = bytes <= 0 ? 0 : (bytes + 1023) / 1024;
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(kb) + QStringLiteral("KB");
}

bool installQtTranslations() {
    // The translators are static because Qt keeps pointers to them; the work runs only once, and
    // later calls repeat the first result.
    static QTranslator debian;
    static QtTextsSupplement supplement;
    static bool loaded = false;
    static bool done = false;
    if (!done) {
        done = true;
        // Looks for a file named from "qtbase", "_" and the Japanese locale in Qt's translations
        // folder.
        loaded = debian.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (loaded) QCoreApplication::installTranslator(&debian);
        // Installed last, asked first: it only answers what Debian's file leaves out.
        QCoreApplication::installTranslator(&supplement);
    }
    return loaded;
}

void setReturnKeys(QDialog* form, const std::vector<ReturnButton>& accepting, QPushButton* named) {
    // Owned by the form through its QObject parent.
    new ReturnKeys(form, accepting, named);
}

Dialogs& dialogs() {
    // The installed service if one is set, else the built-in real one.
    return g_dialogs ? *g_dialogs : g_real;
}
void setDialogs(Dialogs* d) {
    g_dialogs = d;
}

int FakeDialogs::msgBox(const QString& text, int style, const QString& title) {
    messages.push_back({text, style, title});
    if (onMessage) {
        // A copy, because onMessage may add messages, which can move the vector's elements and
        // leave a reference to back() dangling.
        const MsgRecord shown = messages.back();
        onMessage(shown);
        if (dialogsClosed()) return cancelAnswer(style); // the box was closed by the end
    }
    // With no answer queued, Yes/No and Yes/No/Cancel boxes answer No and every other style
    // answers OK.
    if (msgAnswers.empty()) return (style & 7) == vbYesNo || (style & 7) == vbYesNoCancel ? vbNo : vbOK;
    int a = msgAnswers.front();
    msgAnswers.pop_front();
    return a;
}

std::optional<QString> FakeDialogs::inputBox(const QString& prompt, const QString& title,
                                             const QString& defaultText) {
    inputs.push_back({prompt, title, defaultText});
    return takeAnswer(inputAnswers);
}

std::optional<QString> FakeDialogs::openFile(const OpenFileRequest& req) {
    openRequests.push_back(req);
    return takeAnswer(openAnswers);
}

int FakeDialogs::showModal(QDialog* form) {
    if (dialogsClosed()) return QDialog::Rejected;
    modalForms.push_back(form->objectName());
    // Shown without modality, so the call returns and onModal can act on the open form.
    form->setModal(false);
    form->show();
    if (onModal) onModal(form);
    // A form still open after onModal is rejected; the result is whatever the form closed with.
    if (form->isVisible()) form->reject();
    return form->result();
}

void FakeDialogs::showModeless(QDialog* form) {
    modelessForms.push_back(form->objectName());
    form->setModal(false);
    form->show();
}

std::optional<long> FakeDialogs::chooseColor(long initial) {
    colorRequests.push_back(initial);
    // No answer queued means the dialog was cancelled.
    if (colorAnswers.empty()) return std::nullopt;
    const std::optional<long> a = colorAnswers.front();
    colorAnswers.pop_front();
    return a;
}

} // namespace plat
