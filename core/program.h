#pragma once
// The whole program behind main(): the command line, the application object, the data home,
// the main window's start and the event loop.
#include <functional>

namespace core {

class FileZelnori;

// Points where a caller that runs the program in-process (the start benchmark) looks in.
struct ProgramHooks {
    // After the application object is made, before the data home is prepared.
    std::function<void()> applicationMade;
    // After the main window is made, before its start runs.
    std::function<void(FileZelnori&)> windowMade;
};

// Runs the program; the exit status.
int runProgram(int argc, char** argv, const ProgramHooks& hooks = {});

} // namespace core
