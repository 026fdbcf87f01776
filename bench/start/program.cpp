// The program's side of the start benchmark: the data home with pages of mixed targets, the
// program's own start (to the first paint of the panel with its buttons), the page switch and
// the save beside a plain durable write of the same bytes.
#include "core/program.h"
#include "app/controllers.h"
#include "core/filezelnori.h"
#include "pages/bevel/bevelleddialog.h"
#include "pages/pagecontroller.h"
#include "platform/desktop/clock.h"
#include "platform/filesystem/cachefile.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/codepage.h"
#include "platform/formats/icons.h"
#include "startbench.h"
#include "support/iconfixtures.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace startbench {

namespace {

using namespace iconfix;

// Besides the page count, kPages is the page the session switches to for its save rounds and sets
// how many page files fixtureFiles keeps.
constexpr int kPages = 3; // pages 1 and 2 mixed with missing targets; page 3 all present

// Creates the parent folder by cutting the last '/'-separated section off the path; a failed open
// or short write is only printed to stderr, and the build goes on without that file.
void writeBytes(const QString& host, const QByteArray& bytes) {
    QDir().mkpath(host.section(QLatin1Char('/'), 0, -2));
    QFile f(host);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "startbench: cannot write %s\n", qPrintable(host));
}

// Icon-bearing files in a few variants, so that not every program looks alike.
struct IconFiles {
    // Each vector holds eight variants, picked by button number modulo its size, so buttons i and
    // i+8 get the same bytes.
    std::vector<QByteArray> pe, ne, ico;
    IconFiles() {
        // Eight hues 45 degrees apart (0, 45, … 315), so no two variants share a colour.
        for (int v = 0; v < 8; ++v) {
            const QRgb c = QColor::fromHsv(v * 45, 220, 200).rgb();
            // Three images with ids 1 to 3 in sizes 16, 32 and 48, the last as PNG; the first
            // group holds all three and the second only the 32 one.
            const std::vector<Image> icons = {
                {1, 16, dibIcon(16, c)}, {2, 32, dibIcon(32, c)}, {3, 48, pngIcon(48, c)}};
            const std::vector<std::vector<Image>> groups = {{icons[0], icons[1], icons[2]}, {icons[1]}};
            pe.push_back(buildPe(icons, groups).bytes);
            ne.push_back(buildNe(icons, groups));
            ico.push_back(icoFile(icons));
        }
    }
};

// Ten extensions, indexed by (i/20 + kind) % 10, so the type turns both within a block of twenty
// buttons and from block to block: i=41 gives block 2 and kind 1, so index 3, "pdf".
const char* const kDocumentTypes[] = {"txt", "html", "png", "pdf", "csv", "jpg", "doc", "xls", "mp3", "zip"};

// Registers kButtons targets on the page of w, as the user would, and returns the targets to
// delete afterwards (they stand for targets that vanished since).
std::vector<QString> registerPage(core::FileZelnori& w, const QString& root, int page, bool withMissing,
                                  const IconFiles& files) {
    // Host paths of the targets that buildFixture deletes after every page is saved.
    std::vector<QString> vanish;
    const QString base = QStringLiteral("C:\\BENCH\\P%1\\").arg(page);
    for (int i = 0; i < kButtons; ++i) {
        const QString n = QString::number(i);
        // i % 20 picks the kind: 0–5 documents, 6–8 folders, 9–11 Windows programs, 12 old
        // programs, 13 Linux programs, 14–17 icon files, 18–19 missing; without missing targets,
        // 18 and 19 become i % 6, that is 0 and 1, both documents.
        int kind = i % 20;
        if (!withMissing && kind >= 18) kind = i % 6; // a document instead
        const bool missing = kind >= 18;
        // A missing target takes its kind from its block of twenty, (i/20) % 4: 0 a document, 1 a
        // Windows program, 2 an icon file, 3 a folder; i=38 is in block 1, so p38.exe is written,
        // registered and later deleted.
        if (missing) kind = (i / 20) % 4 == 0 ? 0 : (i / 20) % 4 == 1 ? 9 : (i / 20) % 4 == 2 ? 14 : 6;
        QString target;
        bool folder = false;
        if (kind <= 5) { // documents of several types
            // For i=2 on page 1: kind 2, extension index 2, so C:\BENCH\P1\DOCS\d2.png holding
            // "data\r\n".
            target = base + QStringLiteral("DOCS\\d%1.%2").arg(n, kDocumentTypes[(i / 20 + kind) % 10]);
            writeBytes(plat::hostPath(target), "data\r\n");
        } else if (kind <= 8) { // folders
            target = base + QStringLiteral("FOLDERS\\f") + n;
            // The folder is made on the host by mapping its FOLDERS parent and adding the child
            // with a host separator.
            QDir().mkpath(plat::hostPath(base + QStringLiteral("FOLDERS")) + QStringLiteral("/f") + n);
            folder = true;
        } else if (kind <= 11) { // Windows programs
            target = base + QStringLiteral("APPS\\p%1.exe").arg(n);
            writeBytes(plat::hostPath(target), files.pe[size_t(i) % files.pe.size()]);
        } else if (kind == 12) { // old Windows programs
            target = base + QStringLiteral("OLD\\n%1.exe").arg(n);
            writeBytes(plat::hostPath(target), files.ne[size_t(i) % files.ne.size()]);
        } else if (kind == 13) { // Linux programs
            // The Linux program lives under root, not under the mapped drive, and its Windows path
            // is derived from the host path once the file exists.
            const QString host = root + QStringLiteral("/bin%1/prog%2").arg(page).arg(n);
            writeBytes(host, "#!/bin/sh\n");
            // Owner read, write and execute, so the script is runnable.
            QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            target = plat::windowsPath(host);
        } else { // icon files
            target = base + QStringLiteral("ICONS\\i%1.ico").arg(n);
            writeBytes(plat::hostPath(target), files.ico[size_t(i) % files.ico.size()]);
        }
        // Registration failures are printed and skipped, so a page can end with fewer than
        // kButtons buttons; the session reports that for the last page.
        const bool ok = folder ? buttons::buttonsOf(w).registerFolder(target, false)
                               : buttons::buttonsOf(w).registerPlainFile(target, false);
        if (!ok) std::fprintf(stderr, "startbench: not registered: %s\n", qPrintable(target));
        // Recorded only after registration, so each missing target was present when registered.
        if (missing) vanish.push_back(plat::hostPath(target));
    }
    return vanish;
}

// Host folder of the Windows directory, where the settings and page files are copied from,
// restored to and saved.
QString windowsHost() {
    return plat::hostPath(plat::GetWindowsDirectory());
}

// Kept copies sit directly in root with a "kept-" prefix.
QString keptName(const QString& root, const QString& file) {
    return root + QStringLiteral("/kept-") + file;
}

// The settings file plus the page files 1 to kPages, four names with kPages at 3.
QStringList fixtureFiles() {
    QStringList files = {core::SettingsFile};
    for (int n = 1; n <= kPages; ++n)
        files << core::pageFileName(n);
    return files;
}

// The destination is removed first because QFile::copy does not overwrite; a failed copy is
// printed and the run goes on.
void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) std::fprintf(stderr, "startbench: cannot copy %s\n", qPrintable(from));
}

// Notes the paints of the panel's buttons.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(core::FileZelnori& w) : w_(w) {}
    // Set by the filter; the session clears it before each switch so that a round ends on the new
    // page's first button paint.
    bool painted = false; // a button painted while the page had its buttons
    std::function<void()> onFirst;
    // Installed on the application, the filter sees every object's events; only a Paint of a
    // PanelButton counts, and only while the page has buttons, so paints of an empty page do not.
    // Returning false lets the paint proceed.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && w_.store.page().count() > 0 &&
            qobject_cast<core::PanelButton*>(o)) {
            // onFirst runs when painted goes from false to true; programStart's onFirst exits, so
            // there it runs once.
            const bool first = !painted;
            painted = true;
            if (first && onFirst) onFirst();
        }
        return false;
    }

  private:
    core::FileZelnori& w_;
};

// One clock per process, made on first use and handed to plat::setClock when the application
// object exists.
plat::VirtualClock& virtualClock() {
    static plat::VirtualClock clock;
    return clock;
}

// Takes a copy to sort; with an even count it takes the upper middle, {1,2,3,4} gives 3; empty
// gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Writes the bytes under name beside the data files as a careful program does at least: a new
// file, flushed, renamed over the old one.
void plainWrite(const QString& dir, const QString& name, const QByteArray& bytes) {
    // The temporary and final names share dir, so the rename stays on one filesystem.
    const QByteArray tmp = QFile::encodeName(dir + QStringLiteral("/.plain-") + name);
    const QByteArray final = QFile::encodeName(dir + QStringLiteral("/plain-") + name);
    // If the open fails the function returns and nothing is written; a short write is printed, but
    // the file is still flushed, closed and renamed.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) std::perror("startbench");
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.constData(), final.constData());
}

// An fsync of the folder makes the renames durable; plainWrite leaves this to the caller, which
// does it once after both files.
void syncFolder(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Each page is built in a fresh window object told there are kPages pages before the page is
// shown. The process exits with status 1 if the closing rename does not report the page as saved.
void buildFixture(const QString& root) {
    plat::ensureDataHome();
    plat::installShellIconLibrary();
    plat::setupIconTheme();
    const IconFiles files;
    std::vector<QString> vanish;
    for (int page = 1; page <= kPages; ++page) {
        core::FileZelnori w;
        w.store.setWindowsDir(plat::GetWindowsDirectory());
        w.sdir = plat::GetSystemDirectory();
        core::Settings pages = w.store.settings();
        pages.pageCount = kPages;
        w.store.settingsRead(pages, false);
        core::LoadedPage empty;
        empty.number = page;
        empty.storedEmpty = false;
        w.store.showPage(empty, core::Store::Write::Later);
        // Only the pages before the last get missing targets.
        const std::vector<QString> gone = registerPage(w, root, page, page < kPages, files);
        vanish.insert(vanish.end(), gone.begin(), gone.end());
        if (!w.store.renamePage(QStringLiteral("ページ%1").arg(page)).saved()) ::_exit(1);
    }
    // Files are removed; when removal fails, as for a folder, the path is removed as a folder with
    // its contents.
    for (const QString& host : vanish)
        if (!QFile::remove(host)) QDir(host).removeRecursively();
}

// Copies the built files into root; restoreFixtureFiles copies them back the other way.
void saveFixtureFiles(const QString& root) {
    for (const QString& f : fixtureFiles())
        copyFile(windowsHost() + QLatin1Char('/') + f, keptName(root, f));
}

void restoreFixtureFiles(const QString& root) {
    for (const QString& f : fixtureFiles())
        copyFile(keptName(root, f), windowsHost() + QLatin1Char('/') + f);
}

// start_ms is nowMs() minus t0, so t0 must be a reading of the same monotonic clock.
int programStart(int argc, char** argv, double t0) {
    core::ProgramHooks hooks;
    hooks.applicationMade = [] { plat::setClock(&virtualClock()); };
    PaintWatch* watch = nullptr;
    hooks.windowMade = [&](core::FileZelnori& w) {
        app::attachControllers(w);
        watch = new PaintWatch(w);
        // _exit skips destructors and stdio's flush at exit, hence the explicit fflush after the
        // reports.
        watch->onFirst = [t0] {
            report("painted_at_ms", nowMs());
            report("start_ms", nowMs() - t0);
            report("start_cpu_ms", cpuMs());
            report("peak_rss_kb", double(peakRssKb()));
            dumpMemoryMap();
            std::fflush(stdout);
            ::_exit(0);
        };
        qApp->installEventFilter(watch);
    };
    core::installDialogFrame();
    core::runProgram(argc, argv, hooks);
    // Reached only if runProgram returns before any button was painted.
    std::fprintf(stderr, "startbench: the panel was never painted with its buttons\n");
    return 1;
}

int programKeep(int argc, char** argv) {
    // As the program runs on after its start, until it has written the faces it drew.
    const QString cache = plat::cacheFilePath(QStringLiteral("faces"));
    // If the cache does not yet exist this is an invalid time, so any later file differs from it.
    const QDateTime before = QFileInfo(cache).lastModified();
    core::ProgramHooks hooks;
    hooks.applicationMade = [] { plat::setClock(&virtualClock()); };
    hooks.windowMade = [&](core::FileZelnori& w) {
        app::attachControllers(w);
        auto* poll = new QTimer(&w);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &w, [cache, before] {
            // Static and started on the first timeout, so the 20 s limit counts from the first
            // poll, not from the process start.
            static QElapsedTimer waited;
            if (!waited.isValid()) waited.start();
            const QFileInfo now(cache);
            if (now.exists() && now.lastModified() != before) ::_exit(0);
            if (waited.elapsed() > 20000) {
                std::fprintf(stderr, "startbench: the faces were never written to %s\n", qPrintable(cache));
                ::_exit(1);
            }
        });
        poll->start();
    };
    core::installDialogFrame();
    core::runProgram(argc, argv, hooks);
    return 1;
}

int programSession(int argc, char** argv, const QString& root, int rounds) {
    core::ProgramHooks hooks;
    hooks.applicationMade = [] { plat::setClock(&virtualClock()); };
    hooks.windowMade = [&](core::FileZelnori& w) {
        app::attachControllers(w);
        auto* watch = new PaintWatch(w);
        qApp->installEventFilter(watch);
        auto* ready = new QTimer(&w);
        ready->setInterval(1);
        QObject::connect(ready, &QTimer::timeout, &w, [&w, watch, ready, root, rounds] {
            // Polled every millisecond until the splash is gone, the page has buttons and the
            // window is enabled; then the timer stops and the session waits for a button paint.
            if (w.splash() || w.store.page().count() == 0 || !w.isEnabled()) return;
            ready->stop();
            if (!processUntil([&] { return watch->painted; })) ::_exit(1);
            // Switches between the two mixed pages, each page file as built.
            std::vector<double> switches, cpu;
            for (int r = 0; r < rounds; ++r) {
                // From page 1 it goes to 2 and otherwise to 1; the page file is first restored
                // from its kept copy so every switch loads the bytes as built.
                const int dest = w.store.curPage() == 1 ? 2 : 1;
                copyFile(keptName(root, core::pageFileName(dest)),
                         windowsHost() + QLatin1Char('/') + core::pageFileName(dest));
                watch->painted = false;
                const double t = nowMs();
                const double c = cpuMs();
                pages::pagesOf(w).Pchange_Click(dest);
                // More than ten seconds without a button paint ends the child with status 1.
                if (!processUntil([&] { return watch->painted; })) ::_exit(1);
                switches.push_back(nowMs() - t);
                cpu.push_back(cpuMs() - c);
            }
            report("switch_ms", median(switches));
            report("switch_cpu_ms", median(cpu));
            // The save of the page of kButtons buttons that all exist, and the settings.
            pages::pagesOf(w).Pchange_Click(kPages);
            if (w.store.page().count() != kButtons)
                std::fprintf(stderr, "startbench: page %d shows %d buttons\n", kPages,
                             w.store.page().count());
            const QString dir = windowsHost();
            const QString pageName = core::pageFileName(kPages);
            std::vector<double> saves, plains;
            // The caption is read once; each round renames to it plus "a" (even rounds) or "b"
            // (odd rounds), so every name differs from the one before.
            const QString pageName3 = w.Caption();
            for (int r = 0; r < rounds; ++r) {
                // A page and a setting changed each time, so that both files are written anew
                // (a file that already holds the bytes is left alone).
                core::Settings tips = w.store.settings();
                // Alternates 0 and 1, so the settings bytes change each round.
                tips.optNoTips = r % 2;
                w.store.setSettings(tips, core::Store::Write::Later);
                // The rename writes the page and the settings through.
                double t = nowMs();
                if (!w.store.renamePage(pageName3 + (r % 2 ? QStringLiteral("b") : QStringLiteral("a")))
                         .saved())
                    ::_exit(1);
                saves.push_back(nowMs() - t);
                // The bytes just saved are read back and written again under "plain-" names; the
                // plain time covers both files and the one folder sync.
                const QByteArray settings = plat::readFileBytes(core::SettingsFile);
                const QByteArray pageBytes = plat::readFileBytes(pageName);
                t = nowMs();
                plainWrite(dir, core::SettingsFile, settings);
                plainWrite(dir, pageName, pageBytes);
                syncFolder(dir);
                plains.push_back(nowMs() - t);
            }
            report("save_ms", median(saves));
            report("plain_save_ms", median(plains));
            // Sizes of the page and settings files after the last round.
            report("saved_bytes", double(QFileInfo(dir + QLatin1Char('/') + pageName).size() +
                                         QFileInfo(dir + QLatin1Char('/') + core::SettingsFile).size()));
            std::fflush(stdout);
            ::_exit(0);
        });
        ready->start();
    };
    core::installDialogFrame();
    core::runProgram(argc, argv, hooks);
    return 1;
}

} // namespace startbench
