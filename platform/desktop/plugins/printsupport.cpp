// The printing module: the print system's printers through Qt's print support, which the
// program loads only when something is printed or the printer is set up.
#include "platform/desktop/printer.h"
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <memory>

namespace plat {

namespace {

PrintResult printOn(QPrinter& device, const QTextDocument& document) {
    if (!device.isValid()) return PrintResult::Failed;
    document.print(&device);
    return device.printerState() != QPrinter::Error && device.printerState() != QPrinter::Aborted
               ? PrintResult::Printed
               : PrintResult::Failed;
}

} // namespace

PrintResult SessionPrinter::print(const QTextDocument& document) {
    if (!chosen_) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) return PrintResult::NoPrinter;
        QPrinter device(info, QPrinter::HighResolution);
        device.setDocName(QStringLiteral("ぬもZelnori"));
        return printOn(device, document);
    }
    chosen_->setDocName(QStringLiteral("ぬもZelnori"));
    return printOn(*chosen_, document);
}

void SessionPrinter::setup() {
    // The dialog works on a copy of the settings in use; only OK makes them the new ones.
    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (chosen_) {
        device->setOutputFormat(chosen_->outputFormat());
        device->setPrinterName(chosen_->printerName());
        device->setOutputFileName(chosen_->outputFileName());
        device->setPageLayout(chosen_->pageLayout());
        device->setCopyCount(chosen_->copyCount());
        device->setDuplex(chosen_->duplex());
        device->setColorMode(chosen_->colorMode());
        device->setPageOrder(chosen_->pageOrder());
        device->setCollateCopies(chosen_->collateCopies());
    } else if (const QPrinterInfo info = QPrinterInfo::defaultPrinter(); !info.isNull()) {
        device->setPrinterName(info.printerName());
    }
    const bool chosen = chooser ? chooser(*device) : [&] {
        QPrintDialog dlg(device.get());
        dlg.setWindowTitle(QStringLiteral("プリンタの設定"));
        dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
        return dlg.exec() == QDialog::Accepted;
    }();
    if (chosen && device->isValid()) chosen_ = std::move(device);
}

SessionPrinter::SessionPrinter() = default;
SessionPrinter::~SessionPrinter() = default;

PrintResult PdfFilePrinter::print(const QTextDocument& document) {
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(file);
    const PrintResult r = printOn(device, document);
    return r == PrintResult::Printed && QFileInfo(file).size() == 0 ? PrintResult::Failed : r;
}

} // namespace plat

// The module's entry: the session's printer, made on the first call and kept until the end.
extern "C" Q_DECL_EXPORT plat::Printer* zelnori_session_printer() {
    static plat::SessionPrinter session;
    return &session;
}
