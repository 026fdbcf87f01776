/*
 * Message, input, file and colour dialogs built on Qt widgets behind the Dialogs interface, plus a
 * fake that records requests and answers them from queues. dialogs() hands out the object given to
 * setDialogs, or the built-in RealDialogs when none is set, so every caller goes through one
 * switch point. The real boxes take the active window as parent, and they use the default title
 * when the given one is empty. The fake pushes each request onto a list and pops its answer from
 * the matching queue in order, with a fixed answer when that queue has run dry.
 */
#include "dialogs.h"
#include "drives.h"
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace plat {

QString appTitle() {
    return QStringLiteral("ぬもZelnori");
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    // A cancelled box gives an empty string here, the same as an accepted empty entry; callers
    // that must tell the two apart call dialogs().inputBox directly.
    return dialogs().inputBox(prompt, title, defaultText).value_or(QString());
}

namespace {

// "exe file(*.exe)|*.exe|all file(*.*)|*.*" -> Qt's name filters. Windows patterns match without
// regard to case and "*.*" means every file, so both are widened for the Linux dialog.
QStringList qtFilters(const QString& filter) {
    // Labels and patterns alternate, so they are read in pairs, and an odd last part with no
    // patterns is dropped. Example: "exe file(*.exe)|*.exe|all file(*.*)|*.*" gives "exe
    // file(*.exe) (*.exe *.EXE)" and "all file(*.*) (*)".
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList pats;
        for (QString p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // A catch-all pattern replaces any patterns gathered before it in the same group and
            // ends that group.
            if (p == "*.*" || p == "*") {
                pats = {"*"};
                break;
            }
            pats << p.toLower() << p.toUpper();
        }
        pats.removeDuplicates();
        out << QStringLiteral("%1 (%2)").arg(parts[i], pats.join(' '));
    }
    return out;
}

class RealDialogs : public Dialogs {
  public:
    int msgBox(const QString& text, int style, const QString& title) override {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title.isEmpty() ? appTitle() : title);
        box.setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        // Bits 4-6 (mask 0x70) pick the icon, bits 0-2 the button set and bits 8-9 the default
        // button; an icon value that matches no case shows no icon.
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
        // The default is counted from zero among the buttons made: style 0x100 gives 1, the second
        // button, which for vbYesNo is No. An index past the last button leaves the default to Qt.
        int def = (style & 0x300) >> 8;
        if (def < int(made.size())) box.setDefaultButton(made[size_t(def)]);
        if (style & vbSystemModal) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
        // The answer is the result stored with whichever made button was clicked, matched by
        // pointer.
        for (size_t i = 0; i < made.size(); ++i)
            if (box.clickedButton() == made[i]) return buttons[i].result;
        // Closed with Esc or the window's close box: the cancelling answer.
        return (style & 7) == vbYesNo ? vbNo : ((style & 7) == vbOKOnly ? vbOK : vbCancel);
    }

    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override {
        QInputDialog dlg(QApplication::activeWindow());
        dlg.setWindowTitle(title.isEmpty() ? appTitle() : title);
        dlg.setLabelText(QString(prompt).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        dlg.setTextValue(defaultText);
        dlg.setOkButtonText("OK");
        dlg.setCancelButtonText("キャンセル");
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.textValue();
    }

    std::optional<QString> openFile(const OpenFileRequest& req) override {
        QFileDialog dlg(QApplication::activeWindow(),
                        req.title.isEmpty() ? QStringLiteral("ファイルを開く") : req.title);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        const QStringList filters = qtFilters(req.filter);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // filterIndex counts from 1, so 0 or an index past the list leaves the selection as
            // setNameFilters left it.
            int idx = req.filterIndex - 1;
            if (idx >= 0 && idx < filters.size()) dlg.selectNameFilter(filters[idx]);
        }
        if (!req.initDir.isEmpty()) dlg.setDirectory(hostPath(req.initDir));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return windowsPath(dlg.selectedFiles().first());
    }

    int showModal(QDialog* form) override { return form->exec(); }

    void showModeless(QDialog* form) override {
        form->show();
        form->raise();
        form->activateWindow();
    }

    std::optional<long> chooseColor(long initial) override {
        // The colour is packed with red in the low byte, green in the next and blue in the third,
        // so 0x0000FF starts at pure red. The chosen colour is packed back the same way. A
        // cancelled dialog gives an invalid colour and therefore nullopt.
        const QColor start(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF));
        const QColor c =
            QColorDialog::getColor(start, QApplication::activeWindow(), QStringLiteral("色の設定"));
        if (!c.isValid()) return std::nullopt;
        return long(c.red()) | (long(c.green()) << 8) | (long(c.blue()) << 16);
    }
};

RealDialogs g_real;

// An empty queue and a queued nullopt both answer as a cancel. The front is copied out before
// pop_front destroys it, and each queued answer is used exactly once.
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

Dialogs& dialogs() {
    return g_dialogs ? *g_dialogs : g_real;
}
void setDialogs(Dialogs* d) {
    g_dialogs = d;
}

int FakeDialogs::msgBox(const QString& text, int style, const QString& title) {
    messages.push_back({text, style, title});
    // With no answer queued, the yes/no sets answer vbNo and every other set vbOK, so an
    // unscripted question never agrees.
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
    modalForms.push_back(form->objectName());
    // The form is shown modeless instead of exec'd, so the call returns and the test can act on
    // the form through onModal. A form still open afterwards is rejected, so result() reports a
    // cancel unless onModal accepted or closed it.
    form->setModal(false);
    form->show();
    if (onModal) onModal(form);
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
    if (colorAnswers.empty()) return std::nullopt;
    const std::optional<long> a = colorAnswers.front();
    colorAnswers.pop_front();
    return a;
}

} // namespace plat
