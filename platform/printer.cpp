/*
 * Sends a rich-text document to a printer chosen at run time: printer() gives the system's default
 * printer until setPrinter installs another, and a null pointer brings the system one back. The
 * system and PDF printers both go through printOn, which refuses an invalid device and counts the
 * print as good unless the device ends in the error or aborted state.
 */
#include "printer.h"
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace plat {

namespace {

bool printOn(QPrinter& device, const QTextDocument& document) {
    if (!device.isValid()) return false;
    document.print(&device);
    return device.printerState() != QPrinter::Error && device.printerState() != QPrinter::Aborted;
}

class SystemPrinter : public Printer {
  public:
    bool print(const QTextDocument& document) override {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // With no default printer the print fails before any device is made.
        if (info.isNull()) return false;
        QPrinter device(info, QPrinter::HighResolution);
        device.setDocName(QStringLiteral("ぬもZelnori"));
        return printOn(device, document);
    }
    void setup() override {
        QPrinter device(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
        QPrintDialog dlg(&device);
        dlg.setWindowTitle(QStringLiteral("プリンタの設定"));
        dlg.exec();
    }
};

SystemPrinter g_system;
Printer* g_printer = nullptr;

} // namespace

Printer& printer() {
    return g_printer ? *g_printer : g_system;
}

void setPrinter(Printer* p) {
    g_printer = p;
}

bool PdfFilePrinter::print(const QTextDocument& document) {
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(file);
    // A PDF print also needs a non-empty output file, besides a good device state.
    return printOn(device, document) && QFileInfo(file).size() > 0;
}

// Keeps only the plain text of each document and answers with the preset result.
bool RecordingPrinter::print(const QTextDocument& document) {
    printed.push_back(document.toPlainText());
    return result;
}

} // namespace plat
