// The panel on its monitor: where its frame stands, how high it is, the edge it keeps free, and
// the panel's own choices read at the start.
#include "core/filezelnori.h"
#include "platform/desktop/monitors.h"
#include "platform/desktop/screen.h"
#include "platform/filesystem/xdg.h"

namespace core {

std::optional<PanelPlace> FileZelnori::panelPlace() const {
    return placePanel(plat::monitors(), store.prefs().monitor, plat::otherAppBars(this));
}

void FileZelnori::placeOnMonitor() {
    const std::vector<plat::MonitorInfo> ms = plat::monitors();
    const std::optional<PanelPlace> place = placePanel(ms, store.prefs().monitor, plat::otherAppBars(this));
    if (!place) {
        setLeft(0);
        setTop(0);
        fitToScreen();
        return;
    }
    const QPoint at = place->frameTopLeft();
    leftTw_ = plat::pxToTwips(at.x());
    topTw_ = plat::pxToTwips(at.y());
    // A shown panel is moved by the window manager alone, from where the server has its frame:
    // the toolkit may not have heard of a move the window manager made, and after a hide and show
    // it may take the frame's corner for the window's own, so that a move of its own would undo
    // the window manager's (the title bar above the screen's top).
    if (!isVisible()) move(at);
    QRect real = plat::frameOnScreen(this);
    if (isVisible() && real.topLeft() != at) {
        plat::moveFrameTo(this, at);
        real = plat::frameOnScreen(this); // where it is already, where nothing waits on a server
    }
    // As high as the free area below the frame's top (a window manager that keeps the frame
    // lower than asked leaves the bottom where it is).
    const int top =
        real.top() >= place->free.top() && real.top() < place->free.bottom() ? real.top() : place->free.top();
    setHeight(plat::pxToTwips(std::max(1, place->free.bottom() + 1 - top)));
    const bool keep = store.prefs().keepEdgeFree && store.settings().optAutoHide == 0 && isVisible();
    plat::setOwnAppBar(this, keep ? keptEdge(ms, *place, real.width()) : std::nullopt);
}

bool FileZelnori::atPanelEdge(QPoint pointer) const {
    const std::vector<plat::MonitorInfo> ms = plat::monitors();
    const std::optional<PanelPlace> place = placePanel(ms, store.prefs().monitor, {});
    if (!place) return pointer.x() < 1;
    return atRevealEdge(ms, *place, pointer);
}

void FileZelnori::readPanelPrefs() {
    if (store.prefsFile().isEmpty()) store.setPrefsFile(plat::configFilePath(PrefsFileName));
    const QString why = store.readPrefs();
    if (!why.isEmpty())
        notice(QStringLiteral("ぬもZelnoriの設定ファイルを読み込めなかったため、表示するモニタ、画面の端を"
                              "空ける、ボタンを固定の設定を初期値に戻しました。\n%1\n"
                              "これらの設定を変更しない限り、このファイルには書き込みません。")
                   .arg(why),
               QStringLiteral("設定エラー"));
}

} // namespace core
