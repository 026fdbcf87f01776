#pragma once
// The printer: documents printed on the default printer, and its setup dialog.
//
// The real printer uses the desktop's print system (CUPS) through Qt's print support, which lives
// in the printing module (plugins.h) and is loaded on the first print or printer setup; with no
// printer nothing is printed. SessionPrinter and PdfFilePrinter are the module's (a program that
// names them links the module's code itself); PdfFilePrinter prints into a PDF file instead, for
// tests and for looking at a page; RecordingPrinter only notes what it was given. Tests install
// one of them.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QTextDocument;

namespace plat {

enum class PrintResult {
    Printed,
    NoPrinter,   // no printer is set up
    Failed,      // the job could not be made or was refused
    Unavailable, // the printing module could not be loaded: printingProblem() says why
};

// Why the printing module could not be loaded, in words for the user; empty while it could.
QString printingProblem();

class Printer {
  public:
    virtual ~Printer() = default;
    // Prints a whole document as one job.
    virtual PrintResult print(const QTextDocument& document) = 0;
    // The printer setup dialog (the common dialog with flag 64). The printer and settings chosen
    // there serve the prints that follow, until the program ends.
    virtual void setup() = 0;
};

// The print system's printers (CUPS): the default printer until the setup dialog chooses
// another; that choice and its settings then serve every print of the session.
class SessionPrinter : public Printer {
  public:
    SessionPrinter();
    ~SessionPrinter() override;
    PrintResult print(const QTextDocument& document) override;
    void setup() override;
    // Stands in for the print dialog (tests): works on the printer the dialog would show and
    // answers whether it was accepted.
    std::function<bool(QPrinter&)> chooser;

  private:
    std::unique_ptr<QPrinter> chosen_; // what the setup dialog chose, null until then
};

Printer& printer();
void setPrinter(Printer* p); // not owned; nullptr restores the real one

class PdfFilePrinter : public Printer {
  public:
    explicit PdfFilePrinter(const QString& hostFile) : file(hostFile) {}
    QString file;
    int setups = 0;
    PrintResult print(const QTextDocument& document) override;
    void setup() override { ++setups; }
};

class RecordingPrinter : public Printer {
  public:
    std::vector<QString> printed; // the plain text of each document
    int setups = 0;
    PrintResult result = PrintResult::Printed;
    PrintResult print(const QTextDocument& document) override;
    void setup() override { ++setups; }
};

} // namespace plat
