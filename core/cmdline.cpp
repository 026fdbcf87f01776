#include "core/cmdline.h"

namespace core {

CommandLine parseCommandLine(const QStringList& args) {
    if (args.isEmpty()) return {};
    if (args.size() == 1 && args[0] == QLatin1String("--version"))
        return {CommandLine::Version, QStringLiteral("ぬもZelnori 1.40")};
    if (args.size() == 1 && args[0] == QLatin1String("--help"))
        return {
            CommandLine::Help,
            QStringLiteral(
                "使い方: zelnori [--version | --help]  画面の左端にボタンのパネルを出すランチャーです。")};
    QString shown = args.join(' ');
    if (shown.size() > 80) shown = shown.left(80) + QStringLiteral("…");
    return {CommandLine::Refuse,
            QStringLiteral("zelnori: この引数は使えません: %1 (使えるのは --version と --help だけです)")
                .arg(shown)};
}

} // namespace core
