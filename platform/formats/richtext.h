#pragma once
// The rich-text box: a text edit whose content is saved and loaded as RTF or as plain text.
//
// Only the text travels; formatting is neither kept nor shown. The RTF written is small and
// plain: code page 932, one font, the text as \uN? (signed 16-bit units, a surrogate pair for
// characters beyond the BMP) with "\", "{" and "}" escaped and \par between paragraphs. The
// reader takes that, and what other writers produce: \'hh bytes in the document's or the
// font's code page, \uN with any skip count, skipped destinations and groups. Plain text is
// CP932 with CR LF (UTF-8 with a byte-order mark when CP932 cannot hold the text).
//
// The reader reads untrusted bytes: nesting, numbers and binary runs are bounded, and
// malformed input gives text or nullopt, never a crash.
#include <QByteArray>
#include <QString>
#include <QTextEdit>
#include <optional>

namespace plat {

// SaveFile / LoadFile kinds.
enum RichTextFileType { rtfRTF = 0, rtfText = 1 };

// An RTF document holding text; the font is named in the font table, its size in half points.
QByteArray rtfFromText(const QString& text, const QString& fontName = QString(), int halfPoints = 18);
// The text of an RTF document, paragraphs ended by "\n" (a last paragraph without \par has no
// line end); nullopt when the bytes do not start as RTF ("{\rtf").
std::optional<QString> textFromRtf(const QByteArray& rtf);

class RichTextBox : public QTextEdit {
    Q_OBJECT
  public:
    explicit RichTextBox(QWidget* parent = nullptr);
    // The text with "\n" between paragraphs.
    QString Text() const;
    void setText(const QString& text);
    // Writes the content to a file (Windows path) whole or not at all. Throws RuntimeError
    // (61 disk full, 70 permission denied or read-only medium, 76 path not found ...).
    void SaveFile(const QString& winPath, int type = rtfRTF) const;
    // Replaces the content by a file's. Throws RuntimeError (53 missing, 321 not RTF ...).
    void LoadFile(const QString& winPath, int type = rtfRTF);
};

} // namespace plat
