// The command line: --version and --help answer with one line, --export and --import take one
// file, everything else is refused.
#include "core/cmdline.h"
#include <gtest/gtest.h>

namespace {

// Options are matched exactly and alone. "-v" and "--Version" are refused, and so is a valid
// option with anything left over. An option must come first, so "pages.txt --export" is refused.
// Export and Import need exactly one non-empty file after the option.
TEST(CommandLine, OptionsAnswerAndEverythingElseIsRefused) {
    struct Case {
        QStringList args;
        core::CommandLine::Action action;
    };
    const Case cases[] = {
        {{}, core::CommandLine::Run},
        {{"--version"}, core::CommandLine::Version},
        {{"--help"}, core::CommandLine::Help},
        {{"-v"}, core::CommandLine::Refuse},
        {{"--Version"}, core::CommandLine::Refuse},
        {{"--version", "--help"}, core::CommandLine::Refuse},
        {{"--version", "extra"}, core::CommandLine::Refuse},
        {{"C:\\WINDOWS\\notepad.exe"}, core::CommandLine::Refuse},
        {{""}, core::CommandLine::Refuse},
        {{"-platform", "xcb"}, core::CommandLine::Refuse},
        {{"--export", "pages.txt"}, core::CommandLine::Export},
        {{"--import", "pages.txt"}, core::CommandLine::Import},
        {{"--export"}, core::CommandLine::Refuse},
        {{"--import", ""}, core::CommandLine::Refuse},
        {{"--import", "a.txt", "b.txt"}, core::CommandLine::Refuse},
        {{"pages.txt", "--export"}, core::CommandLine::Refuse},
    };
    for (const Case& c : cases) {
        const core::CommandLine cl = core::parseCommandLine(c.args);
        EXPECT_EQ(cl.action, c.action) << c.args.join(' ').toStdString();
        EXPECT_FALSE(cl.text.contains('\n')) << "one line each";
        // Run, Export and Import are the quiet actions, with no text. For Export and Import, the
        // file is the argument after the option: {"--export", "pages.txt"} gives Export, file
        // "pages.txt" and empty text. Run has no arguments and so an empty file.
        const bool quiet = c.action == core::CommandLine::Run || c.action == core::CommandLine::Export ||
                           c.action == core::CommandLine::Import;
        EXPECT_EQ(cl.text.isEmpty(), quiet);
        EXPECT_EQ(cl.file, quiet && !c.args.isEmpty() ? c.args[1] : QString());
    }
}

// A refusal quotes the offending argument back, and the version answer carries "1.40".
TEST(CommandLine, RefusalNamesTheArgumentAndTheVersionTheProgram) {
    EXPECT_TRUE(core::parseCommandLine({"--verbose"}).text.contains("--verbose"));
    EXPECT_TRUE(core::parseCommandLine({"--version"}).text.contains("1.40"));
    // A long argument is cut: the message stays one readable line.
    EXPECT_LT(core::parseCommandLine({QString(5000, 'x')}).text.size(), 200);
}

} // namespace
