#pragma once
// The panel fixture for the operations on the chosen button's target.
#include "../buttons/panelfixture.h"
#include "support/storeedit.h"
#include <QDialog>
#include <functional>

namespace opstest {

class OpsTest : public btntest::PanelTest {
  protected:
    // Makes path the target of the chosen button.
    void choose(const QString& path) {
        testenv::setButtonField(w->store, 0, &core::ButtonEntry::path, QString(path));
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
};

} // namespace opstest
