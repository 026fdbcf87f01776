// Command lines on arbitrary text: the Windows-style splitting of a button's command line, a
// desktop entry's Exec line with its field codes, the archive library's command line and the
// program's own arguments. What is split, quoted again and split once more gives the same
// words; a file handed to an Exec line is never lost.
#include "core/cmdline.h"
#include "fuzzsupport.h"
#include "platform/desktop/shell.h"
#include "platform/formats/archive.h"

namespace {

QString quotedWord(QString word) {
    return u'"' + word.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void splitting(const QString& text) {
    const plat::CommandLine cl = plat::splitCommandLine(text);
    if (cl.program.contains(u'"')) return; // no quoting holds it
    QString again = u'"' + cl.program + u'"';
    for (const QString& a : cl.args)
        again += u' ' + quotedWord(a);
    const plat::CommandLine back = plat::splitCommandLine(again);
    fuzz::check(back.program == cl.program && back.args == cl.args,
                "a quoted command line splits differently");
}

void execLine(const QString& exec) {
    const QString file = QStringLiteral("/tmp/a b%f.txt"), uri = QStringLiteral("file:///tmp/a%20b%25f.txt");
    const QStringList words = plat::expandDesktopExec(exec, file, uri);
    if (words.isEmpty()) return; // an Exec line that does not parse
    bool found = false;
    for (const QString& w : words)
        found = found || w.contains(file) || w.contains(uri);
    fuzz::check(found, "the file is lost from an Exec line");
    plat::expandDesktopExec(exec, QString(), QString());
}

void archiveCommand(const QString& text) {
    if (const auto cmd = plat::parseUnlhaCommand(text)) {
        const auto back = plat::parseUnlhaCommand(plat::unlhaCommandLine(cmd->archive, cmd->destination));
        fuzz::check(back && back->archive == cmd->archive && back->destination == cmd->destination,
                    "an archive command written again parses differently");
    }
    // Any two paths the launcher may pass: the text cut in two.
    const QString archive = text.left(text.size() / 2), dest = text.mid(text.size() / 2);
    if (archive.isEmpty() || dest.isEmpty() || archive.contains(u'"') || dest.contains(u'"') ||
        !dest.endsWith(u'\\'))
        return;
    const auto cmd = plat::parseUnlhaCommand(plat::unlhaCommandLine(archive, dest));
    fuzz::check(cmd && cmd->archive == archive && cmd->destination == dest,
                "the launcher's archive command is misread");
}

void programArguments(const QString& text) {
    const QStringList args = text.isEmpty() ? QStringList() : text.split(u'\n');
    const core::CommandLine cl = core::parseCommandLine(args);
    fuzz::check((cl.action == core::CommandLine::Run) == args.isEmpty(), "arguments taken as none");
    if (cl.action != core::CommandLine::Run)
        fuzz::check(!cl.text.isEmpty() && cl.text.size() < 200, "an answer too long");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    splitting(text);
    execLine(text);
    archiveCommand(text);
    programArguments(text);
    return 0;
}
