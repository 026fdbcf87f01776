#include "platform/formats/richtext.h"
#include "platform/filesystem/errors.h"
#include "platform/formats/codepage.h"
#include <QFont>
#include <QHash>
#include <algorithm>
#include <vector>

namespace plat {

namespace {

// ---- writing ----------------------------------------------------------------------------------

QByteArray hexByte(quint8 b) {
    // Produces the RTF hex escape of one byte, for example 0x82 gives the four characters \'82.
    static const char digits[] = "0123456789abcdef";
    QByteArray out("\\'");
    out += digits[b >> 4];
    out += digits[b & 15];
    return out;
}

// A font name in the font table: ASCII as it stands (the three special characters escaped),
// every other character as its code-page bytes, all of them in \'hh form (a trail byte can be
// "\" or "{").
QByteArray fontNameBytes(const QString& name) {
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // Printable ASCII goes out as it stands, except the characters that have a meaning in the
        // font table, which go out as hex escapes.
        if (u >= 0x20 && u < 0x7f) {
            if (u == '\\' || u == '{' || u == '}' || u == ';') {
                out += hexByte(quint8(u));
            } else {
                out += char(u);
            }
            continue;
        }
        qsizetype len = 1;
        // A surrogate pair is converted as one character, so that its code-page bytes are not
        // split between two calls.
        if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) len = 2;
        bool ok = true;
        const QByteArray bytes = toAnsi(name.mid(i, len), &ok);
        // A character the code page cannot hold is left out of the name entirely rather than
        // written as a substitute.
        if (ok)
            for (char b : bytes)
                out += hexByte(quint8(b));
        // Steps past the low surrogate of a pair that has already been written.
        i += len - 1;
    }
    return out;
}

// ---- reading ----------------------------------------------------------------------------------

// The code page of a font's character set (\fcharsetN); 0 for one without bytes of its own.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0:
    case 2: // symbol fonts: their bytes are shown as the Western ones
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    // An unknown character set gives 0, and the caller then records nothing, so the font falls
    // back to the document's code page.
    default:
        return 0;
    }
}

// Bytes of a code page as text; bytes the code page does not hold come out as lone surrogates,
// which the reader turns into U+FFFD.
QString decodeCodePage(int codePage, const QByteArray& bytes) {
    // Code page 932 goes through the shared ANSI decoder that the rest of the program uses for
    // Shift-JIS.
    if (codePage == 932) return fromAnsi(bytes);
    // Any other code page is named for the converter, for example 1251 becomes "CP1251".
    const QByteArray name = codePage == 10000 ? QByteArray("MACINTOSH") : "CP" + QByteArray::number(codePage);
    try {
        return fromEncoding(bytes, name.constData());
    } catch (const RuntimeError&) {
        return QString::fromLatin1(bytes); // a code page this system cannot convert
    }
}

enum class Dest { Text, Skip, FontTable };

struct Group {
    Dest dest = Dest::Text;
    int uc = 1;          // fallback characters after \uN
    int font = -1;       // in use; -1: the document's default font
    bool hidden = false; // \v
};

// Destinations whose content is no text of the document.
bool isSkippedDestination(const QByteArray& word) {
    static const char* const names[] = {"colortbl",
                                        "stylesheet",
                                        "info",
                                        "pict",
                                        "object",
                                        "objdata",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "footnote",
                                        "annotation",
                                        "atnid",
                                        "atnauthor",
                                        "fldinst",
                                        "listtable",
                                        "listoverridetable",
                                        "revtbl",
                                        "rsidtbl",
                                        "xmlnstbl",
                                        "themedata",
                                        "colorschememapping",
                                        "latentstyles",
                                        "datastore",
                                        "generator",
                                        "filetbl",
                                        "pgdsctbl",
                                        "bkmkstart",
                                        "bkmkend",
                                        "shpinst",
                                        "nonshppict",
                                        "txe",
                                        "template",
                                        "userprops",
                                        "title",
                                        "author",
                                        "operator",
                                        "keywords",
                                        "comment",
                                        "doccomm",
                                        "subject",
                                        "company",
                                        "category",
                                        "manager",
                                        "pntxta",
                                        "pntxtb",
                                        "mmathPr",
                                        "xe",
                                        "tc",
                                        "private"};
    // A linear scan over the table; it runs once for each control word met outside the font table.
    for (const char* n : names)
        if (word == n) return true;
    return false;
}

// Reads RTF in a single forward pass over borrowed bytes. Text bytes are collected in pending_
// until the code page changes or a character is added directly, and are then decoded in one go, so
// multibyte characters made of escaped lead and trail bytes stay whole.
class RtfReader {
  public:
    explicit RtfReader(const QByteArray& data) : d_(data) {}

    QString read() {
        while (pos_ < d_.size()) {
            const char c = d_[pos_];
            if (c == '{') {
                ++pos_;
                openGroup();
            } else if (c == '}') {
                ++pos_;
                closeGroup();
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else if (c == '\r' || c == '\n' || c == '\0') {
                ++pos_;
            } else {
                ++pos_;
                if (consumeSkip()) continue;
                if (c == '\t')
                    textChar(u'\t');
                else
                    textByte(quint8(c));
            }
        }
        flush();
        // Pending bytes are decoded before lone surrogates are replaced, so surrogates produced by
        // the decoder are cleaned as well.
        return clean(out_);
    }

  private:
    // Caps the group stack so that deeply nested input cannot grow memory without bound.
    static constexpr int kMaxDepth = 4096;
    static constexpr int kMaxUc = 64;

    Group& top() { return stack_.back(); }
    bool inText() const {
        return !stack_.empty() && stack_.back().dest == Dest::Text && !stack_.back().hidden;
    }

    void openGroup() {
        skipLeft_ = 0;
        // The outermost group gets default settings instead of a copy.
        if (stack_.empty()) {
            stack_.push_back(Group{});
            return;
        }
        if (int(stack_.size()) >= kMaxDepth) {
            // Groups opened beyond the cap are only counted, so that their closing braces are
            // matched and do not pop real groups.
            ++overflow_;
            return;
        }
        // Pending bytes are decoded with the outer group's code page before the inner group can
        // change the font.
        flush();
        stack_.push_back(top());
    }

    void closeGroup() {
        skipLeft_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.empty()) return;
        flush();
        // Leaving the font table forgets the font number being defined, so later \fcharset words
        // cannot attach to it.
        if (top().dest == Dest::FontTable) fontId_ = -1;
        stack_.pop_back();
        // The document group has ended: what follows it is no part of it.
        if (stack_.empty()) pos_ = d_.size();
    }

    // A character after \uN that stands in for it is dropped.
    bool consumeSkip() {
        if (skipLeft_ <= 0) return false;
        --skipLeft_;
        return true;
    }

    int codePage() const {
        const int font = stack_.empty() || stack_.back().font < 0 ? defaultFont_ : stack_.back().font;
        // Chooses the group's font, or the \deff font when the group has none, and looks up its
        // code page. For example, with \f0\fcharset128 in the table and \deff0, plain text bytes
        // decode as 932; fonts not in the table use \ansicpg.
        return fontCodePages_.value(font, docCodePage_);
    }

    void textByte(quint8 b) {
        if (!inText()) return;
        // A change of code page ends the current run, so each run is decoded with exactly one code
        // page.
        if (!pending_.isEmpty() && pendingCodePage_ != codePage()) flush();
        pendingCodePage_ = codePage();
        pending_ += char(b);
    }

    void textChar(char16_t u) {
        if (!inText()) return;
        // Pending bytes are decoded first so that this character keeps its place after them.
        flush();
        out_ += QChar(u);
    }

    void flush() {
        if (pending_.isEmpty()) return;
        out_ += decodeCodePage(pendingCodePage_, pending_);
        pending_.clear();
    }

    void controlSequence() {
        if (pos_ >= d_.size()) return;
        const char c = d_[pos_];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++pos_;
        if (c == '\'') {
            int value = 0;
            for (int i = 0; i < 2; ++i) {
                const int h = pos_ < d_.size() ? hexValue(d_[pos_]) : -1;
                // If a hex digit is missing or invalid, the escape yields nothing, and any digit
                // already read stays consumed.
                if (h < 0) return;
                value = value * 16 + h;
                ++pos_;
            }
            if (consumeSkip()) return;
            // Bytes inside the font table belong to font names and are not text.
            if (top().dest == Dest::FontTable) return;
            textByte(quint8(value));
            return;
        }
        if (c == '*') {
            // An ignorable destination: nothing of it is text this reader knows.
            if (!stack_.empty()) top().dest = Dest::Skip;
            return;
        }
        // Control symbols also count as fallback characters.
        if (consumeSkip()) return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            textByte(quint8(c));
            break;
        case '~':
            textChar(u'\u00a0');
            break;
        case '_':
            textChar(u'\u2011');
            break;
        case '\r':
        case '\n':
            textChar(u'\n');
            break;
        default: // \- optional hyphen, \| \: and unknown symbols show nothing
            break;
        }
    }

    void controlWord() {
        const qsizetype start = pos_;
        while (pos_ < d_.size() && isLetter(d_[pos_]) && pos_ - start < 32)
            ++pos_;
        while (pos_ < d_.size() && isLetter(d_[pos_])) // an overlong word is read and ignored
            ++pos_;
        // Only the first 32 letters form the word, so an overlong word cannot match a known one.
        const QByteArray word = d_.mid(start, qMin<qsizetype>(pos_ - start, 32));
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus sign belongs to the parameter only when a digit follows it.
        if (pos_ < d_.size() && d_[pos_] == '-' && pos_ + 1 < d_.size() && isDigit(d_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        int digits = 0;
        while (pos_ < d_.size() && isDigit(d_[pos_])) {
            // At most ten digits are kept, so the value stays far below the range of long long;
            // further digits are read but ignored.
            if (digits < 10) param = param * 10 + (d_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        hasParam = digits > 0;
        if (negative) param = -param;
        // A single space ends a control word and is part of it, not text.
        if (pos_ < d_.size() && d_[pos_] == ' ') ++pos_;

        if (word == "bin") {
            // Binary data: skipped whole, never read as text.
            const qsizetype n =
                hasParam && param > 0 ? qsizetype(qMin<long long>(param, d_.size() - pos_)) : 0;
            // The count is clamped to the bytes that remain, so a large \binN ends reading without
            // running past the data.
            pos_ += n;
            return;
        }
        // Control words before the first opening brace change nothing.
        if (stack_.empty()) return;
        if (consumeSkip()) return; // a control word stands in for one character too
        apply(word, hasParam, param);
    }

    void apply(const QByteArray& word, bool hasParam, long long param) {
        Group& g = top();
        if (word == "u") {
            // Values from -32768 to 65535 are accepted, because RTF writes code units above 32767
            // as negative numbers; for example -223 & 0xFFFF gives 65313.
            if (!hasParam || param < -32768 || param > 65535) return; // no character, nothing to skip
            textChar(char16_t(param & 0xFFFF));
            skipLeft_ = g.uc;
            return;
        }
        if (word == "uc") {
            if (hasParam) g.uc = int(std::clamp<long long>(param, 0, kMaxUc));
            return;
        }
        if (word == "fonttbl") {
            flush();
            // This is set on the current group only, so the table ends when its group closes.
            g.dest = Dest::FontTable;
            return;
        }
        if (g.dest == Dest::FontTable) {
            // Inside the font table only the font number, the character set and \cpg are read;
            // \cpg overrides \fcharset whenever it comes later for the same font.
            if (word == "f" && hasParam) {
                fontId_ = int(std::clamp<long long>(param, 0, 1 << 20));
            } else if (word == "fcharset" && hasParam && fontId_ >= 0) {
                if (const int cp = codePageOfCharset(int(param))) fontCodePages_.insert(fontId_, cp);
            } else if (word == "cpg" && hasParam && fontId_ >= 0 && param > 0 && param < 100000) {
                fontCodePages_.insert(fontId_, int(param));
            }
            return;
        }
        // Everything up to the end of this group is dropped, even if it contains text words.
        if (isSkippedDestination(word)) {
            flush();
            g.dest = Dest::Skip;
            return;
        }
        if (word == "ansicpg") {
            if (hasParam && param > 0 && param < 100000) docCodePage_ = int(param);
        } else if (word == "ansi") {
            docCodePage_ = 1252;
        } else if (word == "mac") {
            docCodePage_ = 10000;
        } else if (word == "pc") {
            docCodePage_ = 437;
        } else if (word == "pca") {
            docCodePage_ = 850;
        } else if (word == "deff") {
            // The default font is used only for groups that have no \f of their own or were reset
            // by \plain.
            if (hasParam) defaultFont_ = int(param);
        } else if (word == "f") {
            if (hasParam) {
                flush();
                // Flushing first keeps bytes read under the previous font with that font's code
                // page.
                g.font = int(std::clamp<long long>(param, 0, 1 << 20));
            }
        } else if (word == "plain") {
            flush();
            // \plain returns the group to the default font and makes hidden text visible again.
            g.font = -1;
            g.hidden = false;
        } else if (word == "v") {
            flush();
            // A bare \v hides text, and \v0 shows it again.
            g.hidden = !hasParam || param != 0;
        } else if (word == "par" || word == "line" || word == "row" || word == "sect") {
            textChar(u'\n');
        } else if (word == "tab" || word == "cell") {
            textChar(u'\t');
        } else if (word == "emdash") {
            textChar(u'\u2014');
        } else if (word == "endash") {
            textChar(u'\u2013');
        } else if (word == "emspace") {
            textChar(u'\u2003');
        } else if (word == "enspace") {
            textChar(u'\u2002');
        } else if (word == "qmspace") {
            textChar(u'\u2005');
        } else if (word == "bullet") {
            textChar(u'\u2022');
        } else if (word == "lquote") {
            textChar(u'\u2018');
        } else if (word == "rquote") {
            textChar(u'\u2019');
        } else if (word == "ldblquote") {
            textChar(u'\u201c');
        } else if (word == "rdblquote") {
            textChar(u'\u201d');
        }
        // Every other word sets formatting this reader does not keep.
    }

    // Lone surrogates (from \u or from bytes no code page holds) become U+FFFD.
    static QString clean(const QString& s) {
        QString out;
        out.reserve(s.size());
        // A valid high and low surrogate pair is copied as a pair; any other surrogate unit
        // becomes U+FFFD.
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                out += c;
                out += s[++i];
            } else if (c.isSurrogate()) {
                out += QChar(0xFFFD);
            } else {
                out += c;
            }
        }
        return out;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A reference to the caller's bytes, so they must outlive the reader; textFromRtf keeps them
    // in a local variable for the duration of read().
    const QByteArray& d_;
    qsizetype pos_ = 0;
    std::vector<Group> stack_;
    int overflow_ = 0;
    int skipLeft_ = 0;
    int docCodePage_ = 1252;
    int defaultFont_ = -1;
    int fontId_ = -1;
    QHash<int, int> fontCodePages_;
    QString out_;
    QByteArray pending_;
    // The code page shared by every byte in pending_.
    int pendingCodePage_ = 0;
};

} // namespace

QByteArray rtfFromText(const QString& text, const QString& fontName, int halfPoints) {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041{\\fonttbl{\\f0\\fnil\\fcharset128 ";
    out += fontNameBytes(fontName);
    out += ";}}\r\n\\uc1\\pard\\f0\\fs" + QByteArray::number(halfPoints) + ' ';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == '\r') {
            // A CR directly followed by LF writes nothing, so the LF alone gives one \par; a lone
            // CR still gives one.
            if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
            out += "\\par\r\n";
        } else if (u == '\n' || u == 0x2029) {
            out += "\\par\r\n";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7f) {
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
        // other control characters are no text
    }
    out += "}\r\n";
    return out;
}

std::optional<QString> textFromRtf(const QByteArray& rtf) {
    qsizetype start = 0;
    // A UTF-8 byte order mark and any leading whitespace are allowed before the signature.
    if (rtf.startsWith("\xEF\xBB\xBF")) start = 3;
    while (start < rtf.size() &&
           (rtf[start] == ' ' || rtf[start] == '\r' || rtf[start] == '\n' || rtf[start] == '\t'))
        ++start;
    // Input that does not begin with "{\rtf" is rejected, and the caller raises an invalid-format
    // error for it.
    if (rtf.mid(start, 5) != "{\\rtf") return std::nullopt;
    const QByteArray body = rtf.mid(start);
    return RtfReader(body).read();
}

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    // Pasted or dropped content is taken in as plain text, matching the plain-text model that Text
    // and setText use.
    setAcceptRichText(false);
    QFont f;
    // The first family in the list that is installed is the one used.
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                   QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    f.setPointSize(9);
    document()->setDefaultFont(f);
    setFont(f);
}

QString RichTextBox::Text() const {
    return toPlainText();
}

void RichTextBox::setText(const QString& text) {
    setPlainText(text);
}

void RichTextBox::SaveFile(const QString& winPath, int type) const {
    const QString text = Text();
    // A type equal to rtfText saves the plain text through encodeText; every other type saves RTF
    // in the same font at 9 pt, matching the box's default font.
    const QByteArray content =
        type == rtfText ? encodeText(text) : rtfFromText(text, QStringLiteral("ＭＳ Ｐゴシック"), 18);
    // The file is written whole or not at all.
    writeFileAtomic(winPath, content);
}

void RichTextBox::LoadFile(const QString& winPath, int type) {
    const QByteArray content = readFileBytes(winPath);
    if (type == rtfText) {
        setText(decodeText(content));
        return;
    }
    const std::optional<QString> text = textFromRtf(content);
    // Raises instead of loading, so the box keeps its current text when the file is not RTF.
    if (!text) plat::raise(ErrInvalidFileFormat, winPath);
    setText(*text);
}

} // namespace plat
