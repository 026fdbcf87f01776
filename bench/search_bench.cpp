// The file search's walk beside GNU find over one tree of about 200,000 entries, eight levels
// deep, with hidden folders, folder links that loop and links to files. Both look for "*.exe"
// with the same rules: six folder levels below the root, hidden folders not entered, links to
// folders not followed, links to files taken as files. The hit sets must be equal; the walk's
// time is the benchmark's, find's and the ratio are counters.
#include "pages/filesearch.h"
#include "support/testenv.h"
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFanOut = 4;      // subfolders of every folder
constexpr int kFolderDepth = 7; // folders down to this level; their files are one level deeper
const char* const kFiles[] = {"prog0.exe", "Setup1.EXE", "lib2.dll",   "readme3.txt",
                              "data4.bin", "tool5.Exe",  "image6.png", "notes7.md"};

struct Tree {
    QTemporaryDir dir{QStringLiteral("/tmp/zelnori-search-bench-XXXXXX")};
    long entries = 0;

    Tree() { fill(QFile::encodeName(dir.path()).toStdString(), 0); }

    void fill(const std::string& folder, int level) {
        for (const char* f : kFiles) {
            const int fd = ::open((folder + "/" + f).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0) ::close(fd);
            ++entries;
        }
        if (level >= 1) {
            // A loop back to the parent, and a link to a file that matches.
            if (::symlink("..", (folder + "/up").c_str()) == 0) ++entries;
            if (level % 3 == 1 && ::symlink("prog0.exe", (folder + "/alias.exe").c_str()) == 0) ++entries;
        }
        if (level >= kFolderDepth) return;
        static const char* const names[] = {"Alpha", "beta", "GAMMA", "delta"};
        for (int i = 0; i < kFanOut; ++i) {
            // One folder of four is hidden from the second level down.
            const std::string name = (level >= 1 && i == 3) ? ".cache" : names[i];
            const std::string sub = folder + "/" + name;
            ::mkdir(sub.c_str(), 0755);
            ++entries;
            fill(sub, level + 1);
        }
    }
};

const Tree& tree() {
    static Tree t;
    return t;
}

// GNU find with the search's rules; its hits in the search's Windows form.
QSet<QString> runFind(const QString& root, const QString& drive) {
    const QByteArray cmd = "find '" + QFile::encodeName(root) +
                           "' -mindepth 1 -maxdepth 7 \\( -type d -name '.*' -prune \\)"
                           " -o -iname '*.exe' \\( -type f -o -xtype f \\) -print";
    QSet<QString> hits;
    FILE* out = ::popen(cmd.constData(), "r");
    if (!out) return hits;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) {
        QString path = QFile::decodeName(QByteArray(line).chopped(1));
        path = drive + path.mid(root.size()).replace(u'/', u'\\');
        hits.insert(path);
    }
    ::pclose(out);
    return hits;
}

void BM_SearchBesideFind(benchmark::State& state) {
    const Tree& t = tree();
    testenv::Env env;
    QFile::link(t.dir.path(), env.home() + "/dosdevices/x:");
    using Clock = std::chrono::steady_clock;
    // Once untimed, so that both meet a warm cache.
    core::SearchResult result = core::searchFiles("X:\\", "*.exe");
    QSet<QString> found = runFind(t.dir.path(), "X:");
    double walkSeconds = 0, findSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        result = core::searchFiles("X:\\", "*.exe");
        const auto t1 = Clock::now();
        found = runFind(t.dir.path(), "X:");
        const auto t2 = Clock::now();
        const double walk = std::chrono::duration<double>(t1 - t0).count();
        walkSeconds += walk;
        findSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(walk);
    }
    const QSet<QString> walked(result.hits.begin(), result.hits.end());
    const double n = double(state.iterations());
    state.counters["entries"] = double(t.entries);
    state.counters["hits"] = double(result.hits.size());
    state.counters["find_hits"] = double(found.size());
    state.counters["walk_ms"] = walkSeconds / n * 1000;
    state.counters["find_ms"] = findSeconds / n * 1000;
    state.counters["walk/find"] = walkSeconds / findSeconds;
    if (walked != found || walked.size() != result.hits.size())
        state.SkipWithError("the walk and find found different files");
}
BENCHMARK(BM_SearchBesideFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
