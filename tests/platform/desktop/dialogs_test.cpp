// The real dialogs: message boxes, input boxes and the open-file dialog open in the middle of
// the work area (not over the panel at the left edge), the file dialog starts in the program's
// current folder and speaks Japanese.
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/drives.h"
#include "support/testenv.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

class RealDialogsTest : public testenv::EnvTest {
  protected:
    void SetUp() override {
        plat::setDialogs(nullptr);
        // A panel-like owner at the left edge, as the program's main window is.
        owner_.setWindowFlags(Qt::Window);
        owner_.setFixedSize(67, 700);
        owner_.move(0, 0);
        owner_.show();
        QApplication::setActiveWindow(&owner_);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner_));
    }
    void TearDown() override { plat::setDialogs(&env->dialogs); }

    // Runs a dialog; once it is up, look() sees it and then it is closed.
    void whileOpen(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || seen) return;
            seen = true;
            look(modal);
            if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        });
        poll.start();
        open();
        EXPECT_TRUE(seen);
    }

    static void expectCentred(const QWidget* dialog) {
        const QRect area = plat::workArea();
        // Placed before it is mapped, put right once its frame is known.
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] { return (dialog->frameGeometry().center() - area.center()).manhattanLength() <= 2; }, 1500);
        const QRect frame = dialog->frameGeometry();
        EXPECT_NEAR(frame.center().x(), area.center().x(), 1) << frame.x() << "," << frame.y();
        EXPECT_NEAR(frame.center().y(), area.center().y(), 1) << frame.x() << "," << frame.y();
    }

    QWidget owner_;
};

TEST_F(RealDialogsTest, EveryBoxOpensInTheMiddleOfTheWorkArea) {
    const struct {
        const char* what;
        QRect area;
    } areas[] = {{"whole screen", {0, 0, 1024, 768}}, {"dock at the bottom", {0, 0, 1024, 700}}};
    for (const auto& a : areas) {
        SCOPED_TRACE(a.what);
        plat::setWorkAreaOverride(a.area);
        whileOpen(
            [] {
                plat::MsgBox(QStringLiteral(" ぬもZelnori Ver.1.40\n\n長めの説明の行です。"), plat::vbOKOnly);
            },
            expectCentred);
        whileOpen(
            [] {
                plat::InputBox(QStringLiteral("解凍先のパスを入力して下さい"),
                               QStringLiteral("ファイルの解凍"), "C:\\");
            },
            expectCentred);
        whileOpen([] { plat::dialogs().openFile({}); }, expectCentred);
    }
}

// The window manager cuts a title longer than its window: a box is at least as wide as its title.
TEST_F(RealDialogsTest, AMessageBoxIsAsWideAsItsTitle) {
    const QString title = QStringLiteral("ぬもZelnori ― とても長い題名の確認のメッセージ");
    int width = 0, titleWidth = 0, line = 0;
    whileOpen([&] { plat::MsgBox(QStringLiteral("OK?"), plat::vbOKOnly, title); },
              [&](QWidget* box) {
                  width = box->width();
                  QFont bold = box->font();
                  bold.setBold(true);
                  titleWidth = QFontMetrics(bold).horizontalAdvance(title);
                  line = QFontMetrics(bold).height();
              });
    EXPECT_GT(titleWidth, 0);
    // The window manager draws the title in bold, beside its icon and three buttons, each about a
    // line high.
    EXPECT_GE(width, titleWidth + 4 * line) << "the title, its icon and the buttons of the title bar";
}

TEST_F(RealDialogsTest, OpenFileDialogStartsInTheProgramsCurrentFolder) {
    testenv::writeFile(env->host("C:\\DATA\\memo.txt"), QByteArray(1500, 'x'));
    plat::ChDrive("C");
    plat::ChDir("C:\\DATA");
    ASSERT_NE(QDir::currentPath(), env->host("C:\\DATA")); // the process stays where it was
    plat::OpenFileRequest req;
    req.filter = QStringLiteral("exe file(*.exe)|*.exe|all file(*.*)|*.*");
    req.filterIndex = 2;
    whileOpen([&] { plat::dialogs().openFile(req); },
              [&](QWidget* w) {
                  auto* dlg = qobject_cast<QFileDialog*>(w);
                  ASSERT_NE(dlg, nullptr);
                  EXPECT_EQ(dlg->directory().absolutePath(), QDir(env->host("C:\\DATA")).absolutePath());
              });
}

TEST_F(RealDialogsTest, FileDialogListsSizesAndFoldersAsTheShellDoes) {
    plat::installQtTranslations();
    testenv::writeFile(env->host("C:\\DATA\\memo.txt"), QByteArray(1500, 'x'));
    QDir().mkpath(env->host("C:\\DATA\\SUB"));
    plat::ChDrive("C");
    plat::ChDir("C:\\DATA");
    whileOpen([] { plat::dialogs().openFile({}); },
              [&](QWidget* w) {
                  auto* view = w->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
                  ASSERT_NE(view, nullptr);
                  QAbstractItemModel* model = view->model();
                  auto row = [&](const QString& name) {
                      const QModelIndex root = view->rootIndex();
                      for (int r = 0; r < model->rowCount(root); ++r)
                          if (model->index(r, 0, root).data().toString() == name) return r;
                      return -1;
                  };
                  ASSERT_TRUE(QTest::qWaitFor([&] { return row("memo.txt") >= 0 && row("SUB") >= 0; }));
                  const QModelIndex root = view->rootIndex();
                  EXPECT_EQ(model->index(row("memo.txt"), 1, root).data().toString(), "2KB");
                  EXPECT_EQ(model->index(row("SUB"), 2, root).data().toString(), "ファイル フォルダ");
                  EXPECT_TRUE(QTest::qWaitFor([&] {
                      return model->index(row("memo.txt"), 3, root).data().toString().contains('/');
                  }));
              });
}

TEST(ShellSizeText, WholeKilobytesRoundedUp) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0KB"}, {1, "1KB"}, {1024, "1KB"}, {1025, "2KB"}, {1263616, "1,234KB"}};
    for (const auto& c : cases)
        EXPECT_EQ(plat::shellSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(QtTexts, AreJapaneseIncludingThoseDebianLeavesInEnglish) {
    ASSERT_TRUE(plat::installQtTranslations()) << "qtbase_ja.qm missing: install qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("アドレス:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QStringLiteral("ファイル フォルダ"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("ドライブ"));
    // Texts neither knows stay as they are.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "No such text"), "No such text");
}

} // namespace
