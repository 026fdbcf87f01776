// The end of the program and the dialogs still open: each is closed as its cancel, and what is
// asked for afterwards answers as cancelled without showing anything.
#include "platform/desktop/dialogs.h"
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace plat {

namespace {
bool g_closed = false;

// A visible dialog that no other visible dialog lies above (its own boxes and choosers first).
QDialog* innermostOpenDialog() {
    std::vector<QDialog*> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) open.push_back(d);
    for (QDialog* d : open) {
        bool above = false;
        for (QDialog* other : open)
            if (other != d && d->isAncestorOf(other)) above = true;
        if (!above) return d;
    }
    return nullptr;
}
} // namespace

void closeOpenDialogs() {
    g_closed = true;
    // Each one closed runs its own cancel (a trial width goes back, say); bounded, so that a
    // dialog that refuses to close cannot hold the end.
    for (int i = 0; i < 64; ++i) {
        QPointer<QDialog> d = innermostOpenDialog();
        if (!d) break;
        d->reject();
        if (d && d->isVisible()) d->hide();
    }
}

bool dialogsClosed() {
    return g_closed;
}

void reopenDialogs() {
    g_closed = false;
}

int cancelAnswer(int style) {
    switch (style & 7) {
    case vbOKCancel:
    case vbYesNoCancel:
    case vbRetryCancel:
        return vbCancel;
    case vbYesNo:
        return vbNo;
    case vbAbortRetryIgnore:
        return vbAbort;
    default:
        return vbOK;
    }
}

} // namespace plat
