#include "platform/desktop/printer.h"
#include "platform/desktop/dialogs.h"
#include "platform/filesystem/plugins.h"
#include <QTextDocument>

namespace plat {

namespace {

QString g_problem;

// The session's printer of the printing module, loaded on the first print or setup; without the
// module, printing is unavailable and says why.
class ModulePrinter : public Printer {
  public:
    PrintResult print(const QTextDocument& document) override {
        Printer* p = real();
        return p ? p->print(document) : PrintResult::Unavailable;
    }
    void setup() override {
        if (Printer* p = real())
            p->setup();
        else
            MsgBox(QStringLiteral("プリンタの設定を開けません。\n") + g_problem, vbOKOnly | vbCritical,
                   QStringLiteral("プリンタの設定"));
    }

  private:
    // The module's printer (one for the session, kept by the module), or null.
    static Printer* real() {
        using Make = Printer* (*)();
        const auto make = reinterpret_cast<Make>(
            pluginFunction(QStringLiteral("print"), "zelnori_session_printer", &g_problem));
        return make ? make() : nullptr;
    }
};

ModulePrinter g_system;
Printer* g_printer = nullptr;

} // namespace

QString printingProblem() {
    return g_problem;
}

Printer& printer() {
    return g_printer ? *g_printer : g_system;
}

void setPrinter(Printer* p) {
    g_printer = p;
}

PrintResult RecordingPrinter::print(const QTextDocument& document) {
    printed.push_back(document.toPlainText());
    return result;
}

} // namespace plat
