#pragma once
// The program's command line: --version and --help, each answered with one line; --export FILE
// and --import FILE, which move the data files to and from one text file; anything else is
// refused, so that nobody takes a word for an option the program does not have.
#include <QString>
#include <QStringList>

namespace core {

struct CommandLine {
    enum Action { Run, Version, Help, Refuse, Export, Import };
    Action action = Run;
    QString text; // the line to print: on stdout for Version and Help, on stderr for Refuse
    QString file; // Export and Import: the text file
};

// args without the program's own name.
CommandLine parseCommandLine(const QStringList& args);

} // namespace core
