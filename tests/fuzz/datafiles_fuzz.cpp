// The data files' reader and writer on arbitrary bytes: read, write, read again. What was read
// comes back as the same entries, and every value line is written back as the very bytes it was
// read from (the button count and icon index lines are numbers, written in their own form).
#include "core/datafiles.h"
#include "platform/formats/codepage.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "data file round trip: %s\n", what);
    std::abort();
}

// The bytes of each line as the reader splits them (CR LF, LF and CR end a line).
QList<QByteArray> rawLines(const QByteArray& content) {
    QList<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype end = pos;
        while (end < content.size() && content[end] != '\n' && content[end] != '\r')
            ++end;
        lines << content.mid(pos, end - pos);
        if (end == content.size()) break;
        pos = end + 1;
        if (content[end] == '\r' && pos < content.size() && content[pos] == '\n') ++pos;
    }
    return lines;
}

bool sameEntries(const core::PageData& a, const core::PageData& b) {
    if (a.name != b.name || a.buttons.size() != b.buttons.size()) return false;
    for (size_t i = 0; i < a.buttons.size(); ++i) {
        const core::ButtonEntry &x = a.buttons[i], &y = b.buttons[i];
        if (x.path != y.path || x.iconFile != y.iconFile || x.caption != y.caption ||
            x.iconIndex != y.iconIndex)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = plat::decodeLines(content);

    // A page file.
    const core::PageData page = core::parsePage(lines);
    check(page.buttons.size() <= size_t(core::MaxButtons), "more buttons than a page holds");
    const QByteArray written = plat::encodeLines(core::formatPage(page.name, page.buttons));
    const core::PageData again = core::parsePage(plat::decodeLines(written));
    check(!again.damaged, "a written page reads as damaged");
    check(sameEntries(page, again), "a written page reads back differently");
    check(plat::encodeLines(core::formatPage(again.name, again.buttons)) == written,
          "a second write differs");
    if (!content.startsWith("\xEF\xBB\xBF")) {
        // Code-page text: the name and the three text lines of each entry keep their bytes.
        const QList<QByteArray> in = rawLines(content), out = rawLines(written);
        check(written.startsWith("\xEF\xBB\xBF") == false, "code-page text was written as UTF-8");
        if (in.size() >= 2) check(out.size() >= 2 && in[1] == out[1], "the name's bytes changed");
        for (size_t i = 0; i < page.buttons.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                const qsizetype at = 2 + 4 * qsizetype(i) + k;
                check(in[at] == out[at], "an entry's bytes changed");
            }
    }

    // A settings file: whatever it holds, what is used and written stays within range and reads
    // back the same.
    bool damaged = false;
    const core::Settings s = core::checkedSettings(lines, 3, &damaged);
    check(s.pageCount >= 1 && s.pageCount <= core::MaxPages, "page count out of range");
    check(s.width >= 700 && s.width <= 1500, "width out of range");
    check(s.optRunStyle >= 1 && s.optRunStyle <= 3, "launch style out of range");
    const QStringList settingsLines = core::formatSettings(core::parseSettings(lines));
    bool damagedAgain = true;
    const core::Settings back = core::checkedSettings(settingsLines, 3, &damagedAgain);
    check(!damagedAgain, "written settings read as damaged");
    check(core::formatSettings(back) == settingsLines, "settings read back differently");
    return 0;
}
