#pragma once
// Message boxes, input boxes, the open-file dialog and modal forms.
//
// One service takes the runtime's style flags and answers with its return codes. The real one
// shows Qt dialogs; tests install FakeDialogs, which records every request and answers from
// queues, and may act inside a modal form before it "closes".
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;
class QDialog;
class QAbstractButton;
class QPushButton;

namespace plat {

enum MsgBoxStyle {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbSystemModal = 4096,
};

enum MsgBoxResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The application's title, shown when a message box has no title of its own.
QString appTitle();

struct OpenFileRequest {
    QString filter;      // "exe file(*.exe)|*.exe|all file(*.*)|*.*"
    int filterIndex = 1; // 1-based
    QString title;
    QString initDir; // Windows form, may be empty
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual int msgBox(const QString& text, int style, const QString& title) = 0;
    // Cancel gives nullopt (the runtime gave ""; callers treat both alike).
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    // The chosen file in Windows form; nullopt on cancel.
    virtual std::optional<QString> openFile(const OpenFileRequest& req) = 0;
    // Shows a form modally and returns when it is closed; the result is QDialog's.
    virtual int showModal(QDialog* form) = 0;
    // Shows a form beside the main window and returns at once.
    virtual void showModeless(QDialog* form) = 0;
    // The colour dialog, opened on the given colour (red in the low byte); nullopt on cancel.
    virtual std::optional<long> chooseColor(long initial) = 0;
};

Dialogs& dialogs();

// Places a window in the middle of the work area, its frame counted (message boxes, input
// boxes, the file dialog and modal forms all open there).
void centreOnScreen(QWidget* window);
// A file size as the shell's lists show it: whole kilobytes, rounded up ("0KB", "1,234KB").
QString shellSizeText(qint64 bytes);
// Qt's own texts (buttons, the file dialog) in Japanese: Debian's translation of Qt, with the
// few texts it lacks. False when Debian's file is missing (qt6-translations-l10n).
bool installQtTranslations();
void setDialogs(Dialogs* d); // not owned; nullptr restores the real one

// The end of the program: every dialog still open (message boxes, input boxes, forms, choosers)
// is closed as its cancel, innermost first, and from then on every box and form asked for
// answers as cancelled at once without showing.
void closeOpenDialogs();
bool dialogsClosed();
void reopenDialogs(); // tests: a new program in the same process
// The answer of a message box closed without a choice: Cancel, No, Abort, or OK.
int cancelAnswer(int style);
// Return in a form, the same in every form. No push button is the form's default but the one it
// names (`named`, may be null), so Return never presses a button merely for being first.
// Return in a single-line box presses the accepting button ("作成", "OK", "変更" …) of the
// part of the form that holds the box: the first pair whose part is or contains the box; where no
// part holds it, it presses the named default, or nothing. A multi-line box makes a new line and
// a folder list opens its folder (they take Return for themselves); a push button with the focus
// is pressed; anything else presses the named default, or nothing.
struct ReturnButton {
    QWidget* part; // the form itself, or the tab or frame the button serves
    QAbstractButton* button;
};
void setReturnKeys(QDialog* form, const std::vector<ReturnButton>& accepting, QPushButton* named = nullptr);

// Shorthands as the runtime spelt them.
inline int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString()) {
    if (dialogsClosed()) return cancelAnswer(style);
    return dialogs().msgBox(text, style, title);
}
// Cancel and an empty answer both give "".
QString InputBox(const QString& prompt, const QString& title, const QString& defaultText);

class FakeDialogs : public Dialogs {
  public:
    struct MsgRecord {
        QString text;
        int style;
        QString title;
    };
    struct InputRecord {
        QString prompt, title, defaultText;
    };
    std::vector<MsgRecord> messages;
    std::vector<InputRecord> inputs;
    std::vector<OpenFileRequest> openRequests;
    std::vector<QString> modalForms;    // objectName of each form shown
    std::vector<QString> modelessForms; // objectName of each form shown without waiting
    std::vector<long> colorRequests;    // the colour each colour dialog opened on

    std::deque<int> msgAnswers;                      // empty: vbOK / vbYes-less default (vbOK)
    std::deque<std::optional<QString>> inputAnswers; // empty: nullopt (cancel)
    std::deque<std::optional<QString>> openAnswers;  // empty: nullopt (cancel)
    std::deque<std::optional<long>> colorAnswers;    // empty: nullopt (cancel)
    // Runs while a modal form is "open"; it may click its buttons. If the form is still
    // visible afterwards it is rejected.
    std::function<void(QDialog*)> onModal;
    // Runs while a message box is "up", after it is recorded (something may happen meanwhile).
    std::function<void(const MsgRecord&)> onMessage;

    int msgBox(const QString& text, int style, const QString& title) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    std::optional<QString> openFile(const OpenFileRequest& req) override;
    int showModal(QDialog* form) override;
    void showModeless(QDialog* form) override;
    std::optional<long> chooseColor(long initial) override;
};

} // namespace plat
