// Rich-text documents against a real word processor: LibreOffice reads what the writer writes,
// and the reader reads what LibreOffice writes, with the same text.
#include "platform/formats/richtext.h"
#include "support/testenv.h"
#include "support/tools.h"
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text, in all the forms the writer has to get right.
QString sample() {
    return QString::fromUtf8("日本語のメモです。\n"
                             "記号: \\ { } と半角カナ ｱｲｳ と「ソ」「表」\n"
                             "絵文字 😀 と互換文字 ①");
}

class OfficeRtfTest : public ::testing::Test {
  protected:
    void SetUp() override {
        soffice_ = QStandardPaths::findExecutable("soffice");
        if (soffice_.isEmpty()) soffice_ = QStandardPaths::findExecutable("libreoffice");
        if (soffice_.isEmpty())
            ZEL_NEED("LibreOffice (soffice, Debian package libreoffice-writer-nogui) is not installed: the "
                     "round trip is not checked");
        ASSERT_TRUE(dir_.isValid());
    }

    // Converts a file with LibreOffice; returns the path of the result.
    QString convert(const QString& file, const QString& filter, const QString& suffix) {
        QProcess p;
        p.setProgram(soffice_);
        // A profile of its own, so that a running LibreOffice of the user is not disturbed.
        p.setArguments({"-env:UserInstallation=file://" + dir_.path() + "/profile", "--headless",
                        "--convert-to", filter, "--outdir", dir_.path() + "/out", file});
        p.start();
        EXPECT_TRUE(p.waitForFinished(180000)) << "soffice did not finish";
        const QString out = dir_.path() + "/out/" + QFileInfo(file).completeBaseName() + "." + suffix;
        EXPECT_TRUE(QFileInfo::exists(out)) << p.readAllStandardError().toStdString();
        return out;
    }

    static QString normalised(QByteArray bytes) {
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        QString text = QString::fromUtf8(bytes);
        text.replace("\r\n", "\n");
        while (text.endsWith('\n'))
            text.chop(1);
        return text;
    }

    QString soffice_;
    QTemporaryDir dir_;
};

TEST_F(OfficeRtfTest, LibreOfficeReadsTheWrittenTextExactly) {
    const QString rtf = dir_.path() + "/memo.rtf";
    testenv::writeFile(rtf, plat::rtfFromText(sample(), QString::fromUtf8("ＭＳ Ｐゴシック")));
    const QString txt = convert(rtf, "txt:Text (encoded):UTF8", "txt");
    EXPECT_EQ(normalised(testenv::readFile(txt)).toStdString(), sample().toStdString());
}

TEST_F(OfficeRtfTest, TheReaderReadsWhatLibreOfficeWrites) {
    const QString source = dir_.path() + "/source.txt";
    testenv::writeFile(source, sample().toUtf8());
    const QString rtf = convert(source, "rtf", "rtf");
    const std::optional<QString> text = plat::textFromRtf(testenv::readFile(rtf));
    ASSERT_TRUE(text.has_value());
    QString got = *text;
    while (got.endsWith('\n'))
        got.chop(1);
    EXPECT_EQ(got.toStdString(), sample().toStdString());
}

} // namespace
