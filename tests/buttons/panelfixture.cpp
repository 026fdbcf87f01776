/*
 * Builds the shared setup for the button tests. A global gtest environment writes a do-nothing
 * program, its PNG icon, a desktop entry and a mimeapps default for text/plain under the XDG root,
 * and gtest runs it before any test; fixtureEditor() exposes those paths. PanelTest::SetUp gives
 * each test a new main window with its controllers attached, the Windows and System directories
 * set, element 0 hidden and a stored count of zero. Its popup hook records menu names instead of
 * showing the menus. The helpers map Windows paths to host paths through env->host, so files,
 * folders and archives land in the running test's data home.
 */
#include "panelfixture.h"
#include "app/controllers.h"
#include "core/tooltip.h"
#include "pages/pagecontroller.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/icons.h"
#include "support/storeedit.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace btntest {

namespace {

// Filled only by EditorEnvironment::SetUp and read through fixtureEditor(), so its paths stay
// empty until gtest has run the global environments.
FixtureEditor g_editor;

// Installs the fixture editor before any test reads the desktop database.
class EditorEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        const QString root = testenv::xdgRoot();
        // Every path below is built under this root, so an empty root would put the script and
        // entries at the top of the host filesystem; the assertion ends SetUp first.
        ASSERT_FALSE(root.isEmpty());
        g_editor.script = root + QStringLiteral("/bin/fixture-editor");
        testenv::writeFile(g_editor.script, "#!/bin/sh\nexit 0\n");
        // The entry's Exec line runs this script, so it gets execute bits for owner, group and
        // others besides the owner's read and write.
        QFile::setPermissions(g_editor.script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther);
        const QString iconFile = root + QStringLiteral("/bin/fixture-editor.png");
        QImage img(32, 32, QImage::Format_ARGB32);
        // A solid colour lets tests recognise this icon on a button's face; register_test reads
        // this same red back from pixel (16,16) of each text file's button.
        img.fill(QColor(200, 40, 40));
        img.save(iconFile, "PNG");
        g_editor.desktopFile = root + QStringLiteral("/data/applications/fixture-editor.desktop");
        testenv::writeFile(g_editor.desktopFile, QStringLiteral("[Desktop Entry]\n"
                                                                "Type=Application\n"
                                                                "Name=Fixture Editor\n"
                                                                "Exec=%1 %f\n"
                                                                "Icon=%2\n"
                                                                "MimeType=text/plain;\n")
                                                     .arg(g_editor.script, iconFile)
                                                     .toUtf8());
        // Makes this entry the default for text/plain, which is why a .TXT button is expected to
        // take its icon from the entry.
        testenv::writeFile(root + QStringLiteral("/config/mimeapps.list"),
                           "[Default Applications]\ntext/plain=fixture-editor.desktop\n");
    }
};

// Called during static initialisation so the environment is registered before main runs the tests;
// gtest takes ownership of the object, and the pointer is kept only so the call happens.
[[maybe_unused]] ::testing::Environment* const g_editorEnv =
    ::testing::AddGlobalTestEnvironment(new EditorEnvironment);

} // namespace

const FixtureEditor& fixtureEditor() {
    return g_editor;
}
QString FixtureEditor::scriptWin() const {
    return plat::windowsPath(script);
}
QString FixtureEditor::entryWin() const {
    return plat::windowsPath(desktopFile);
}

// Wraps a PNG in an ICO container: a 6-byte header, one 16-byte directory entry, then the PNG
// bytes, so the image offset written below is 6 + 16 = 22.
QByteArray icoBytes() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(QColor(20, 120, 220));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    QByteArray ico;
    // Little-endian writers: u16(0x1234) appends 0x34 then 0x12, and u32 writes its low half
    // before its high half.
    auto u16 = [&ico](int v) {
        ico.append(char(v & 0xFF));
        ico.append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](int v) {
        u16(v & 0xFFFF);
        u16((v >> 16) & 0xFFFF);
    };
    u16(0); // reserved
    u16(1); // icon
    u16(1); // one image
    // Width and height of the single directory entry, matching the 32 x 32 image.
    ico.append(char(32));
    ico.append(char(32));
    ico.append(char(0)); // colours
    ico.append(char(0)); // reserved
    u16(1);              // planes
    u16(32);             // bits
    // Length of the embedded PNG, then where it starts in the file.
    u32(int(png.size()));
    u32(6 + 16);
    ico.append(png);
    return ico;
}

void PanelTest::SetUp() {
    plat::installShellIconLibrary();
    // A new window for each test; TearDown resets it, so no window state carries from one test to
    // the next.
    w = std::make_unique<core::FileZelnori>();
    app::attachControllers(*w);
    w->store.setWindowsDir(plat::GetWindowsDirectory());
    w->sdir = plat::GetSystemDirectory();
    // Element 0 exists but stays hidden and the stored count is zero, which tests check before
    // their first registration.
    w->btn[0]->hide();
    testenv::setButtonCount(w->store, 0);
    // Every popup passes through here instead of being shown; onPopup, when set, can act on the
    // menu while it counts as open.
    w->popupHook = [this](QMenu* m) {
        popups.push_back(m->objectName());
        if (onPopup) onPopup(m);
    };
}

void PanelTest::TearDown() {
    // The window is destroyed before the tool tip, and the pair can run mid-test because fresh()
    // calls TearDown then SetUp.
    w.reset();
    ::destroyToolTip();
}

// Returns the Windows path unchanged, so a call can be passed straight to RegisterFile or a drop.
QString PanelTest::makeFile(const QString& win, const QByteArray& bytes) {
    testenv::writeFile(env->host(win), bytes);
    return win;
}

QString PanelTest::makeFolder(const QString& win) {
    EXPECT_TRUE(QDir().mkpath(env->host(win))) << win.toStdString();
    return win;
}

QString PanelTest::copyArchive(const QString& fixtureRelative, const QString& win) {
    const QString to = env->host(win);
    QDir().mkpath(QFileInfo(to).absolutePath());
    // Parent folders are made first, because QFile::copy does not create them and also fails if
    // the target already exists.
    EXPECT_TRUE(QFile::copy(testenv::fixture(fixtureRelative), to)) << fixtureRelative.toStdString();
    return win;
}

bool PanelTest::exists(const QString& win) const {
    const QString h = env->host(win);
    // An empty host path counts as missing, which covers a Windows path env->host cannot map.
    return !h.isEmpty() && QFileInfo::exists(h);
}

void PanelTest::putButton(const QString& path, const QString& caption) {
    // Appends at index count(). With no caption given, the caption is the text after the last
    // backslash: C:\DATA\A.TXT gives A.TXT, and a path without one stays whole since lastIndexOf
    // returns -1 and mid(0) keeps everything.
    const int k = w->store.page().count();
    w->addControl(k);
    testenv::putButton(
        w->store, k,
        {path, shellLibrary(), caption.isEmpty() ? path.mid(path.lastIndexOf('\\') + 1) : caption, 0});
}

} // namespace btntest
