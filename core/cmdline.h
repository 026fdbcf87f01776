#pragma once
// The program's command line: --version and --help, each answered with one line; anything else
// is refused, so that nobody takes a word for an option the program does not have.
#include <QString>
#include <QStringList>

namespace core {

struct CommandLine {
    enum Action { Run, Version, Help, Refuse };
    Action action = Run;
    QString text; // the line to print: on stdout for Version and Help, on stderr for Refuse
};

// args without the program's own name.
CommandLine parseCommandLine(const QStringList& args);

} // namespace core
