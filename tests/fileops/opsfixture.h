#pragma once
// A main window on a fresh data home for the file operations on a button's target: the
// Windows and System directories set, the shell icon library in place, an empty page.
#include "core/filezelnori.h"
#include "core/tooltip.h"
#include "platform/drives.h"
#include "platform/icons.h"
#include "support/testenv.h"
#include <QDialog>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace opstest {

class OpsTest : public testenv::EnvTest {
  protected:
    void SetUp() override {
        plat::installShellIconLibrary();
        w = std::make_unique<core::FileZelnori>();
        w->wdir = plat::GetWindowsDirectory();
        w->sdir = plat::GetSystemDirectory();
        w->btn[0]->hide();
        w->btnCount = 0;
    }
    void TearDown() override {
        w.reset();
        ::destroyToolTip();
    }

    // Makes path the target of the chosen button.
    void choose(const QString& path) {
        w->btnPath[0] = path;
        w->selBtn = 0;
    }

    // Acts inside the next modal form of type F while it is "open".
    template <typename F> void whileOpen(const std::function<void(F*)>& act) {
        env->dialogs.onModal = [act](QDialog* d) {
            auto* f = qobject_cast<F*>(d);
            ASSERT_NE(f, nullptr) << d->objectName().toStdString();
            act(f);
        };
    }

    std::unique_ptr<core::FileZelnori> w;
};

} // namespace opstest
