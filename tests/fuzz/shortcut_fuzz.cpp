// Shell links on arbitrary bytes, as many as the reader takes from a file (MaxShellLinkBytes;
// the fuzzer's own limit is in targets.txt). The reader takes any bytes; a link it reads, written again by
// the writer, reads back to the same target. The same bytes taken as UTF-16 text make a target
// for the writer, whose link must read back to exactly that target.
#include "fuzzsupport.h"
#include "platform/formats/shortcut.h"

namespace {

const QString kLinkFolder = QStringLiteral("C:\\LINKS");

void roundTrip(const QString& target, const char* what) {
    plat::LinkTargetFacts facts;
    facts.size = 1234;
    facts.written = QDateTime::fromSecsSinceEpoch(946684800, Qt::UTC);
    const QByteArray link = plat::buildShellLink(target, kLinkFolder, facts);
    const plat::ShortcutTarget back = plat::parseShellLink(link, kLinkFolder);
    fuzz::check(back.ok && back.path == target && back.arguments.isEmpty(), what);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::dataHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Beyond this the reader sees only the head, which a shorter input gives.
    if (size > std::size_t(plat::MaxShellLinkBytes)) return 0;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const plat::ShortcutTarget read = plat::parseShellLink(bytes, kLinkFolder);
    if (read.ok) {
        fuzz::check(!read.path.isEmpty(), "a link read without a target");
        roundTrip(read.path, "a link read and written again reads back differently");
    } else {
        fuzz::check(read.path.isEmpty() && read.arguments.isEmpty(), "a failed read with content");
    }

    // No path holds a NUL character.
    QString target =
        QStringLiteral("C:\\") + QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    target.remove(QChar(0));
    roundTrip(target, "a written link reads back differently");
    return 0;
}
