/*
 * Turns the argument list into one CommandLine action. No arguments means Run, and a lone exact
 * --version or --help gets its line of text. --export and --import take exactly one non-empty
 * file. Everything else is refused, with the arguments echoed back.
 */
#include "core/cmdline.h"
#include <utility>

namespace core {

CommandLine parseCommandLine(const QStringList& args) {
    // A default CommandLine, whose action is Run.
    if (args.isEmpty()) return {};
    if (args.size() == 1 && args[0] == QLatin1String("--version"))
        return {CommandLine::Version, QStringLiteral("ぬもZelnori 1.40"), {}};
    if (args.size() == 1 && args[0] == QLatin1String("--help"))
        return {
            CommandLine::Help,
            QStringLiteral("使い方: zelnori [--version | --help | --export ファイル | --import ファイル]  "
                           "画面の左端にボタンのパネルを出すランチャーです。"),
            {}};
    for (const auto& [option, action] : {std::pair{QLatin1String("--export"), CommandLine::Export},
                                         std::pair{QLatin1String("--import"), CommandLine::Import}}) {
        if (args[0] != option) continue;
        // A missing, empty or extra argument, as in "--export a b", is refused with the option
        // named.
        if (args.size() == 2 && !args[1].isEmpty()) return {action, QString(), args[1]};
        return {CommandLine::Refuse,
                QStringLiteral("zelnori: %1 にはファイルを一つ指定してください").arg(option),
                {}};
    }
    QString shown = args.join(' ');
    // A longer echo is cut to its first 80 characters, followed by an ellipsis.
    if (shown.size() > 80) shown = shown.left(80) + QStringLiteral("…");
    return {
        CommandLine::Refuse,
        QStringLiteral(
            "zelnori: この引数は使えません: %1 (使えるのは --version、--help、--export、--import だけです)")
            .arg(shown),
        {}};
}

} // namespace core
