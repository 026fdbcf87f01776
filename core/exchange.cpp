/*
 * Turns the data files into one UTF-8 text and back, byte for byte. exportText walks dataFileNames
 * in order, splits each file's body at CR LF and writes each line either as "| " text, when
 * plainText shows the text rebuilds the same bytes, or as a "%" line of hex bytes from hexLine.
 * The byte-order mark and the last CR LF are not written as lines but as words in the file's
 * bracket line. importText reads the same layout top to bottom with at most one file open at a
 * time, closing it at the next bracket line or at [end]. Any fault drops every file gathered and
 * reports a 1-based line.
 */
#include "core/exchange.h"
#include "platform/formats/codepage.h"
#include <optional>

namespace core {

namespace {

// The first line of every exported text; importText refuses a text whose first line differs from
// it in any byte.
const QByteArray Header = QByteArrayLiteral("\xE3\x81\xAC\xE3\x82\x82Zelnori data 1"); // ぬもZelnori data 1
// A UTF-8 byte-order mark: at the start of a data file it is turned into the "utf-8" word, and at
// the start of an imported text it is skipped.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray End = QByteArrayLiteral("[end]");

// The text a line's bytes read as, when the line can be written as text: it reads back as the
// very same bytes, holds no control character and does not end in a space an editor would drop.
std::optional<QString> plainText(const QByteArray& bytes, bool utf8) {
    // Decoding and encoding again must give the same bytes, so a malformed UTF-8 sequence, which
    // decodes to a replacement character, sends the line to a hex line instead.
    QString text;
    if (utf8) {
        text = QString::fromUtf8(bytes);
        if (text.toUtf8() != bytes) return std::nullopt;
    } else {
        // The same test for plat::toAnsi: if the bytes cannot be rebuilt from the text, or the
        // conversion reports a failure, the line goes out as hex.
        text = plat::fromAnsi(bytes);
        bool ok = true;
        if (plat::toAnsi(text, &ok) != bytes || !ok) return std::nullopt;
    }
    // C0 controls, DEL, C1 controls, the range 0xDC80 to 0xDCFF and the byte-order mark character
    // are refused too, so lines holding them go out as hex.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || (u >= 0xDC80 && u <= 0xDCFF) || u == 0xFEFF)
            return std::nullopt;
    }
    // For example "abc " gives nullopt and is written as "% 61 62 63 20".
    if (!text.isEmpty() && text.back().isSpace()) return std::nullopt;
    return text;
}

// Each byte becomes a blank and two upper-case hex digits: bytes 0x0A 0xFF give "% 0A FF".
QByteArray hexLine(const QByteArray& bytes) {
    QByteArray out = "%";
    for (const char b : bytes) {
        out += ' ';
        out += QByteArray(1, b).toHex().toUpper();
    }
    return out;
}

} // namespace

// importText accepts only these names and requires the first of them, the settings file.
QStringList dataFileNames() {
    QStringList names{QStringLiteral("zns14.ini")};
    for (int n = 1; n <= 9; ++n)
        names << QStringLiteral("znP%1.ini").arg(n);
    // The panel's own choices, where the user has made any: last, so that a text without them
    // is one an earlier program wrote.
    names << QStringLiteral("zelnori.ini");
    return names;
}

// Files come out in dataFileNames order whatever the order of files; a file whose name is not
// listed is left out.
QByteArray exportText(const std::vector<DataFileBytes>& files) {
    QByteArray out = Header + '\n';
    for (const QString& name : dataFileNames()) {
        for (const DataFileBytes& f : files) {
            if (f.name != name) continue;
            QByteArray body = f.bytes;
            // The mark is cut from the body so it is not part of the first line; the "utf-8" word
            // stands for it and importText puts it back.
            const bool utf8 = body.startsWith(Bom);
            if (utf8) body.remove(0, Bom.size());
            QByteArray head = '[' + name.toUtf8();
            if (utf8) head += " utf-8";
            // Tested on f.bytes, not body: a file that holds only the mark is not "empty" but a
            // utf-8 file with one empty line and no final line end, which import rebuilds as the
            // mark alone.
            if (f.bytes.isEmpty()) {
                out += head + " empty]\n";
                continue;
            }
            // Split at every CR, then pieces are joined back: where the next piece starts with LF
            // the pair was a CR LF and ends a line (the LF is dropped); otherwise the CR is put
            // back. "a\rb\r\nc" splits into "a", "b", "\nc" and joins into the lines "a\rb" and
            // "c".
            QList<QByteArray> lines = body.split('\r');
            // Split at CR LF only: a CR not followed by LF stays within its line.
            QList<QByteArray> joined;
            QByteArray current;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                current += lines[i];
                if (i + 1 < lines.size() && lines[i + 1].startsWith('\n')) {
                    joined << current;
                    current.clear();
                    lines[i + 1].remove(0, 1);
                } else if (i + 1 < lines.size()) {
                    current += '\r';
                }
            }
            // After a final CR LF the remaining piece is empty and is no line; without one, the
            // last piece is a line even when empty.
            const bool finalLineEnd = body.endsWith("\r\n");
            if (!finalLineEnd || !current.isEmpty() || joined.isEmpty()) joined << current;
            if (!finalLineEnd) head += " no-final-line-end";
            out += head + "]\n";
            for (const QByteArray& line : joined) {
                // The text is always written as UTF-8; import converts it back to the file's own
                // encoding by the bracket line's words.
                if (const auto text = plainText(line, utf8))
                    out += text->isEmpty() ? QByteArray("|") : "| " + text->toUtf8();
                else
                    out += hexLine(line);
                out += '\n';
            }
        }
    }
    return out + End + '\n';
}

// Each error returns through fail, which clears the files gathered so far, so the caller gets
// either every file or none together with the line and the reason.
ImportedText importText(const QByteArray& text) {
    ImportedText result;
    auto fail = [&result](int line, const QString& why) {
        result.files.clear();
        result.errorLine = line;
        result.error = why;
        return result;
    };
    // A trailing CR is cut from each line, so a text saved with CR LF line ends reads the same as
    // one with LF.
    QByteArray body = text;
    if (body.startsWith(Bom)) body.remove(0, Bom.size());
    QList<QByteArray> lines = body.split('\n');
    // The text ends with a line end; what follows the last one is no line.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (lines.isEmpty() || lines[0] != Header)
        return fail(1,
                    QStringLiteral(
                        "ぬもZelnori のエクスポートファイルではありません（1 行目が「%1」ではありません）。")
                        .arg(QString::fromUtf8(Header)));
    const QStringList names = dataFileNames();
    // The file being read: the words of its bracket line, the number of data lines taken so far
    // and its bytes so far.
    struct Open {
        DataFileBytes file;
        bool utf8 = false;
        bool finalLineEnd = true;
        bool empty = false;
        int lines = 0;
        int startLine = 0;
    };
    std::optional<Open> open;
    bool ended = false;
    // Finishes the open file, if any: a file not marked empty needs at least one line; the last CR
    // LF and the mark come back from the words. False means fail has already filled result, which
    // the caller returns as it stands.
    auto close = [&](int lineNo) -> bool {
        if (!open) return true;
        if (!open->empty && open->lines == 0) {
            fail(lineNo, QStringLiteral("%1 に行がありません（空のファイルは「empty」と書きます）。")
                             .arg(open->file.name));
            return false;
        }
        if (!open->empty && open->finalLineEnd) open->file.bytes += "\r\n";
        if (open->utf8) open->file.bytes.prepend(Bom);
        result.files.push_back(open->file);
        open.reset();
        return true;
    };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        const QByteArray& l = lines[i];
        if (ended) return fail(lineNo, QStringLiteral("[end] の後に行があります。"));
        // Every line must be valid UTF-8, tested by decoding and encoding again.
        if (QString::fromUtf8(l).toUtf8() != l)
            return fail(lineNo, QStringLiteral("UTF-8 として読めない文字があります。"));
        if (l == End) {
            if (!close(lineNo)) return result;
            ended = true;
            continue;
        }
        if (l.startsWith('[')) {
            if (!close(lineNo)) return result;
            if (!l.endsWith(']'))
                return fail(lineNo, QStringLiteral("ファイル名の行が「]」で終わっていません。"));
            // The first word is the name; the others may be "utf-8", "no-final-line-end" and
            // "empty", in any order, each once: a repeated or unknown word fails.
            const QList<QByteArray> words = l.mid(1, l.size() - 2).split(' ');
            const QString name = QString::fromUtf8(words[0]);
            if (!names.contains(name))
                return fail(lineNo, QStringLiteral("知らないファイル名です: %1").arg(name));
            // A name met twice fails, whether its first file is closed or not.
            for (const DataFileBytes& f : result.files)
                if (f.name == name) return fail(lineNo, QStringLiteral("%1 が二度あります。").arg(name));
            Open o;
            o.file.name = name;
            o.startLine = lineNo;
            for (qsizetype w = 1; w < words.size(); ++w) {
                if (words[w] == "utf-8" && !o.utf8)
                    o.utf8 = true;
                else if (words[w] == "no-final-line-end" && o.finalLineEnd)
                    o.finalLineEnd = false;
                else if (words[w] == "empty" && !o.empty)
                    o.empty = true;
                else
                    return fail(lineNo,
                                QStringLiteral("知らない指定です: %1").arg(QString::fromUtf8(words[w])));
            }
            // An empty file holds no bytes, so it can have neither a mark nor a missing last line
            // end.
            if (o.empty && (o.utf8 || !o.finalLineEnd))
                return fail(lineNo, QStringLiteral("「empty」は他の指定と一緒には使えません。"));
            open = o;
            continue;
        }
        if (!open) return fail(lineNo, QStringLiteral("ファイル名の行より前にデータの行があります。"));
        if (open->empty) return fail(lineNo, QStringLiteral("「empty」のファイルに行があります。"));
        QByteArray bytes;
        // A text line: what follows "| " (nothing for a bare "|") is encoded back by the file's
        // encoding; control characters are refused because export writes such lines as hex.
        if (l == "|" || l.startsWith("| ")) {
            const QString t = QString::fromUtf8(l.mid(2));
            for (const QChar c : t)
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    return fail(lineNo, QStringLiteral("制御文字があります（「%」の行で書いてください）。"));
            if (open->utf8) {
                bytes = t.toUtf8();
            } else {
                bool ok = true;
                bytes = plat::toAnsi(t, &ok);
                if (!ok) return fail(lineNo, QStringLiteral("Shift-JIS にない文字があります。"));
            }
        } else if (l == "%" || l.startsWith("% ")) {
            // A hex line: each blank-separated word must be exactly two hex digits, so "% 43 3A"
            // gives 0x43 0x3A; the bare "%" gives an empty line, while "% " fails on its empty
            // word.
            const QList<QByteArray> pairs = l.mid(2).split(' ');
            for (const QByteArray& p : pairs) {
                if (l == "%") break;
                bool ok = p.size() == 2;
                const int v = ok ? p.toInt(&ok, 16) : 0;
                if (!ok)
                    return fail(
                        lineNo,
                        QStringLiteral("16 進数の並びが正しくありません: %1").arg(QString::fromUtf8(p)));
                bytes += char(v);
            }
        } else {
            return fail(lineNo, QStringLiteral("行の始まりが「| 」でも「%」でもありません。"));
        }
        // CR LF ends a line of a data file: inside one it would make two lines out of one, which
        // no export writes.
        if (bytes.contains("\r\n")) return fail(lineNo, QStringLiteral("行の中に改行（0D 0A）があります。"));
        // Lines are joined by CR LF, so n lines get n-1 separators here; close adds the last one
        // unless "no-final-line-end" was given.
        if (open->lines > 0) open->file.bytes += "\r\n";
        open->file.bytes += bytes;
        ++open->lines;
    }
    // The reported line is one past the last line of the text.
    if (!ended)
        return fail(int(lines.size()) + 1,
                    QStringLiteral("ファイルが途中で切れています（[end] の行がありません）。"));
    // The settings file, names[0], must be among the files; its absence is reported on the last
    // line.
    bool settings = false;
    for (const DataFileBytes& f : result.files)
        settings = settings || f.name == names[0];
    if (!settings) return fail(int(lines.size()), QStringLiteral("zns14.ini がありません。"));
    return result;
}

} // namespace core
