#pragma once
// A main window on a fresh data home, without the start sequence: the Windows and System
// directories are set, the shell icon library is in place and the page is empty (btn(0)
// hidden). Popup menus are not shown; the hook records them and may act while one is "open".
#include "core/filezelnori.h"
#include "support/storeedit.h"
#include "support/testenv.h"
#include <QColor>
#include <QMenu>
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace btntest {

// The desktop entry the tests use as the program that opens text/plain files. It is installed
// once for the whole test program, before the desktop database is first read.
struct FixtureEditor {
    QString script;            // host path of the program
    QString scriptWin() const; // its Windows path (in the data home of the running test)
    QString desktopFile;       // host path of the desktop entry
    QString entryWin() const;  // its Windows path: where a document's button takes its icon
};
const FixtureEditor& fixtureEditor();

// What the table holds for one button.
struct Entry {
    QString path, caption, iconFile;
    int iconIndex;
    bool operator==(const Entry&) const = default;
};
inline void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{" << e.path.toStdString() << ", " << e.caption.toStdString() << ", " << e.iconFile.toStdString()
        << ", " << e.iconIndex << "}";
}

// Shell icon library as the panel records it.
inline QString shellLibrary() {
    return QStringLiteral("C:\\WINDOWS\\system\\shell32.dll");
}

// A tiny .ico file (one 32 x 32 PNG image), so that a file carries an icon of its own.
QByteArray icoBytes();

class PanelTest : public testenv::EnvTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file at a Windows path (folders made) and returns the path.
    QString makeFile(const QString& win, const QByteArray& bytes = QByteArray("hello\n"));
    // Makes a folder at a Windows path and returns the path.
    QString makeFolder(const QString& win);
    // Copies an archive fixture to a Windows path and returns the path.
    QString copyArchive(const QString& fixtureRelative, const QString& win);
    // Whether a Windows path exists on the host.
    bool exists(const QString& win) const;

    // Puts a button on the page directly (no registration rules), control included.
    void putButton(const QString& path, const QString& caption = QString());

    // Entry i of the table.
    Entry entry(int i) const {
        return {w->store.page().path(i), w->store.page().caption(i), w->store.page().iconFile(i),
                w->store.page().iconIndex(i)};
    }

    // A face of one colour, so that the tests can tell whose picture a button shows.
    static QPixmap face(int n) {
        QPixmap pm(36, 36);
        pm.fill(QColor::fromHsv((n * 47) % 360, 200, 200));
        return pm;
    }
    // n buttons C:\DATA\F<i>.TXT captioned F<i>, each file holding its number and each button
    // showing face(i).
    void facedPage(int n) {
        for (int i = 0; i < n; ++i) {
            putButton(makeFile(QStringLiteral("C:\\DATA\\F%1.TXT").arg(i), QByteArray::number(i)),
                      QStringLiteral("F%1").arg(i));
            w->btn[size_t(i)]->setPicture(face(i));
        }
    }
    bool showsFace(int k, int n) const { return w->btn[size_t(k)]->picture().toImage() == face(n).toImage(); }
    // A new window and new fakes on the same data home, for the next case of a table.
    void fresh() {
        TearDown();
        env->dialogs = plat::FakeDialogs();
        SetUp();
    }
    QByteArray bytes(const QString& win) const { return testenv::readFile(env->host(win)); }
    // The targets the page file names after page 1 is saved.
    QStringList savedTargets() {
        w->writeThrough();
        const QList<QByteArray> lines = bytes("C:\\WINDOWS\\znP1.ini").split('\n');
        QStringList out;
        for (qsizetype i = 2; i + 3 < lines.size(); i += 4)
            out << QString::fromLatin1(lines[i].trimmed());
        return out;
    }

    // Messages shown so far.
    const std::vector<plat::FakeDialogs::MsgRecord>& messages() const { return env->dialogs.messages; }

    std::unique_ptr<core::FileZelnori> w;
    std::vector<QString> popups;         // objectName of every menu popped up
    std::function<void(QMenu*)> onPopup; // runs while a menu is "open"
};

} // namespace btntest
