// Loading a page of 999 buttons with their icons, as a page switch does.
#include "core/filezelnori.h"
#include "platform/filesystem/drives.h"
#include "platform/formats/codepage.h"
#include "platform/formats/icons.h"
#include "support/testenv.h"
#include <QDir>
#include <benchmark/benchmark.h>

namespace {

void BM_LoadPageOf999Buttons(benchmark::State& state) {
    testenv::Env env;
    plat::installShellIconLibrary();
    const QString targets = env.host("C:\\DATA");
    QDir().mkpath(targets);
    // Two header lines, then four lines for each button: target file, icon library, name, and a
    // number that is 3 for every third button and 0 for the rest.
    QStringList page = {" 998", "たくさん"};
    for (int i = 0; i < 999; ++i) {
        const QString name = QStringLiteral("file%1.txt").arg(i);
        testenv::writeFile(targets + "/" + name, "x");
        page << "C:\\DATA\\" + name << "C:\\WINDOWS\\system\\shell32.dll" << name
             << (i % 3 == 0 ? " 3" : " 0");
    }
    plat::writeTextFile("C:\\WINDOWS\\znP2.ini", page);
    plat::writeTextFile("C:\\WINDOWS\\znP1.ini", {"999", "空"});
    for (auto _ : state) {
        core::FileZelnori w;
        w.store.setWindowsDir(plat::GetWindowsDirectory());
        // The stored settings are copied, given two pages and read back, so that the store counts
        // two pages before page 2 is read.
        core::Settings two = w.store.settings();
        two.pageCount = 2;
        w.store.settingsRead(two, false);
        w.ReadPage(2);
        benchmark::DoNotOptimize(w.store.page().count());
        // clearPanel runs untimed, so each timed round covers only building a window and reading
        // the page.
        state.PauseTiming();
        w.clearPanel();
        state.ResumeTiming();
    }
}
// Three iterations only, because each one writes nothing new and repeats the same 999-button read.
BENCHMARK(BM_LoadPageOf999Buttons)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
