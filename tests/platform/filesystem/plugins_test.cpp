// The modules of rare services: found where the build puts them, and where one is missing, the
// action that needs it fails saying which file was looked for where.
#include "platform/filesystem/plugins.h"
#include "platform/formats/archive.h"
#include "support/testenv.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Module {
    const char* name;
    const char* entry;
};
const Module kModules[] = {{"print", "zelnori_session_printer"}, {"archive", "zelnori_read_archive"}};

TEST(Plugins, EachModuleIsFoundWithItsEntryAndNamedWhereItIsMissing) {
    for (const Module& m : kModules) {
        SCOPED_TRACE(m.name);
        QString why;
        EXPECT_NE(plat::pluginFunction(QString::fromLatin1(m.name), m.entry, &why), nullptr)
            << why.toStdString();
        EXPECT_EQ(plat::pluginFunction(QString::fromLatin1(m.name), "no_such_entry", &why), nullptr);
        EXPECT_TRUE(why.contains("no_such_entry")) << why.toStdString();

        QTemporaryDir empty;
        plat::setPluginFolders(QStringList{empty.path()});
        why.clear();
        const void* f = plat::pluginFunction(QString::fromLatin1(m.name), m.entry, &why);
        plat::setPluginFolders(std::nullopt);
        EXPECT_EQ(f, nullptr) << "looked for in the given folders only";
        EXPECT_TRUE(why.contains(QStringLiteral("libzelnori_%1.so").arg(m.name))) << why.toStdString();
        EXPECT_TRUE(why.contains(empty.path())) << why.toStdString();
    }
}

// A file in the module's place that is no library is refused with the loader's reason.
TEST(Plugins, AFileThatIsNoLibraryIsRefusedWithTheReason) {
    QTemporaryDir broken;
    testenv::writeFile(broken.path() + "/libzelnori_print.so", "not a library");
    plat::setPluginFolders(QStringList{broken.path()});
    QString why;
    const void* f = plat::pluginFunction(QStringLiteral("print"), "zelnori_session_printer", &why);
    plat::setPluginFolders(std::nullopt);
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(why.contains("libzelnori_print.so")) << why.toStdString();
    EXPECT_FALSE(why.contains("見つかりません")) << "found, but not loadable: " << why.toStdString();
}

// Extraction without its module fails as an unsupported archive, says why, and leaves the
// destination as it was.
TEST(Plugins, AnExtractionWithoutItsModuleSaysWhyAndLeavesTheDestination) {
    QTemporaryDir box, empty;
    QDir().mkpath(box.path() + "/dest");
    testenv::writeFile(box.path() + "/dest/kept.txt", "kept");
    plat::setPluginFolders(QStringList{empty.path()});
    QString error;
    const int status =
        plat::extractLzh(testenv::fixture(QStringLiteral("lzh/archives/lhasa/explzh_723/h0_lh5.lzh")),
                         box.path() + "/dest", &error);
    plat::setPluginFolders(std::nullopt);
    EXPECT_EQ(status, plat::UnlhaUnsupported);
    EXPECT_TRUE(error.contains("libzelnori_archive.so")) << error.toStdString();
    EXPECT_EQ(QDir(box.path() + "/dest").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"kept.txt"});
}

} // namespace
