// The XML the classes root reads, on arbitrary bytes: a type's description file of the MIME
// database ("text/plain.xml") and the user's MIME package of reassigned extensions.
//  - descriptions: the comments read are without blanks around them; comments written as the
//    database writes them (texts from the input) read back as written;
//  - the package: one that is read holds plain extensions and types, and written again it
//    reads back as the same reassignments.
#include "fuzzsupport.h"
#include "platform/desktop/registry.h"
#include <QXmlStreamWriter>

namespace {

void descriptions(const QByteArray& bytes) {
    const plat::TypeComments read = plat::readTypeComments(bytes);
    fuzz::check(read.plain == read.plain.trimmed(), "a comment with blanks around it");
    if (read.japanese)
        fuzz::check(*read.japanese == read.japanese->trimmed(), "a comment with blanks around it");

    // Two texts from the input (cut at its first NUL), without what XML cannot hold (nor CR,
    // which any XML reader takes as a line end).
    const auto xmlText = [](const QByteArray& raw) {
        QString t = QString::fromUtf8(raw);
        t.removeIf([](QChar c) {
            const char16_t u = c.unicode();
            return (u < 0x20 && u != '\t' && u != '\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF;
        });
        return t.trimmed();
    };
    const qsizetype nul = bytes.indexOf('\0');
    const QString plain = xmlText(bytes.left(nul < 0 ? bytes.size() : nul));
    const QString japanese = xmlText(nul < 0 ? QByteArray() : bytes.mid(nul + 1));
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mime-type"));
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("text/x-fuzz"));
    w.writeTextElement(QStringLiteral("comment"), plain);
    w.writeStartElement(QStringLiteral("comment"));
    w.writeAttribute(QStringLiteral("xml:lang"), QStringLiteral("ja"));
    w.writeCharacters(japanese);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    const plat::TypeComments back = plat::readTypeComments(xml);
    fuzz::check(back.plain == plain, "a description written reads back otherwise");
    fuzz::check(back.japanese && *back.japanese == japanese,
                "a Japanese description written reads back otherwise");
}

void package(const QByteArray& bytes) {
    QMap<QString, QString> map;
    if (!plat::readPackage(bytes, &map)) return;
    for (auto it = map.begin(); it != map.end(); ++it) {
        fuzz::check(it.key().size() >= 2 && it.key().startsWith(u'.') && it.key() == it.key().toLower(),
                    "a reassigned extension that is no plain extension");
        fuzz::check(!it.value().isEmpty() && it.value() == it.value().toLower(),
                    "an extension reassigned to no type");
    }
    QMap<QString, QString> back;
    fuzz::check(plat::readPackage(map.isEmpty() ? QByteArray() : plat::writePackage(map), &back),
                "a package written is refused");
    fuzz::check(back == map, "a package written reads back otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    descriptions(bytes);
    package(bytes);
    return 0;
}
