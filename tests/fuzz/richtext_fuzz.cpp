// Rich text on arbitrary bytes. The RTF reader takes any bytes; the text it reads, written by
// the RTF writer (with a font name taken from the text as well), reads back the same, paragraph
// ends and all. A plain text file read, written and read again gives the same text.
#include "fuzzsupport.h"
#include "platform/formats/codepage.h"
#include "platform/formats/richtext.h"

namespace {

// What the writer keeps of a text: every character but control characters; a tab stays a tab,
// and CR LF, CR, LF and the paragraph separator all end a paragraph as LF.
QString keptText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (u == '\r' || u == '\n' || u == 0x2029)
            out += u'\n';
        else if (u == '\t' || (u >= 0x20 && u != 0x7f))
            out += text[i];
    }
    return out;
}

void rtfRoundTrip(const QString& text) {
    const QString font =
        text.left(text.indexOf(u'\n') < 0 ? 16 : std::min<qsizetype>(text.indexOf(u'\n'), 16));
    const QByteArray rtf = plat::rtfFromText(text, font, 18);
    const std::optional<QString> back = plat::textFromRtf(rtf);
    fuzz::check(back.has_value(), "written RTF is not read as RTF");
    fuzz::check(*back == keptText(text), "written RTF reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (const std::optional<QString> text = plat::textFromRtf(bytes)) {
        fuzz::check(text->isValidUtf16(), "read text holds a broken surrogate pair");
        rtfRoundTrip(*text);
    }
    // Any text the box can hold: the input as UTF-8.
    rtfRoundTrip(QString::fromUtf8(bytes));

    const QString plain = plat::decodeText(bytes);
    fuzz::check(plat::decodeText(plat::encodeText(plain)) == plain, "a text file reads back differently");
    return 0;
}
