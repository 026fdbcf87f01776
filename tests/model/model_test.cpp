// The store and the data files built and run with Qt Core alone, as the model library is: the
// program's rules for what the user keeps hold without a window or even a display.
#include "core/datafiles.h"
#include "core/store.h"
#include "platform/filesystem/backups.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/codepage.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ModelTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        plat::setDataHome(home.path());
        plat::ensureDataHome();
        plat::resetCurrentDirs();
        plat::setBackupsHome(home.path() + "/.backups");
        ASSERT_TRUE(QDir().mkpath(host("C:\\DATA")));
        QFile f(host("C:\\DATA\\A.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString host(const QString& win) const { return plat::hostPath(win); }
    QByteArray bytes(const QString& win) const {
        QFile f(host(win));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir home;
};

TEST_F(ModelTest, AButtonAddedIsInItsPageFileWhenTheAddReturnsAndATwinIsRefused) {
    core::Store store;
    store.settingsRead(core::Settings(), false);
    core::LoadedPage empty;
    empty.number = 1;
    empty.name = QStringLiteral("ページ１");
    store.showPage(empty);
    const core::ButtonEntry a{"C:\\DATA\\A.TXT", "C:\\DATA\\A.TXT", "A.TXT", 0};
    EXPECT_TRUE(store.addButton(a).saved());
    EXPECT_EQ(bytes("C:\\WINDOWS\\znP1.ini"),
              plat::encodeLines(core::formatPage(QStringLiteral("ページ１"), {a})));
    EXPECT_EQ(store.addButton(a).refused, core::Refusal::Duplicate);
    // Read back as the next start reads it.
    const core::LoadedPage again = store.readPage(1);
    ASSERT_EQ(again.buttons.size(), 1u);
    EXPECT_EQ(again.buttons[0], a);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
