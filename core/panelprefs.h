#pragma once
// The panel's own choices, kept apart from the data files (which keep the format of the
// original program): "zelnori.ini" in the program's configuration folder
// ($XDG_CONFIG_HOME/zelnori), UTF-8:
//
//   [panel]
//   monitor=HDMI-1
//   keep-edge-free=true
//   locked=false
//
// An empty monitor (or none) is the automatic choice. Keys this program does not know are
// passed over, so that a later program's file still reads.
#include <QByteArray>
#include <QString>

namespace core {

struct PanelPrefs {
    QString monitor;          // the monitor the panel stands on, by name; empty: automatic
    bool keepEdgeFree = true; // maximized windows stop beside the panel (auto-hide off)
    bool locked = false;      // the buttons can be neither added, removed nor changed
    bool operator==(const PanelPrefs&) const = default;
};

// The file's name, in the configuration folder and as the export names it.
inline const QString PrefsFileName = QStringLiteral("zelnori.ini");

QByteArray formatPrefs(const PanelPrefs& p);

struct PrefsRead {
    PanelPrefs prefs;  // the defaults when the text is damaged
    int errorLine = 0; // 1-based; 0 when sound
    QString error;
    bool ok() const { return errorLine == 0; }
};
PrefsRead parsePrefs(const QByteArray& text);

} // namespace core
