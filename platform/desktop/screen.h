#pragma once
// The screen: units, size, pointer position and the hourglass.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace plat {

constexpr int TwipsPerPixelX = 15;
constexpr int TwipsPerPixelY = 15;

inline int twipsToPx(double twips) {
    return int(twips / TwipsPerPixelX + 0.5);
}
inline int pxToTwips(int px) {
    return px * TwipsPerPixelX;
}

// Screen size in pixels (the primary screen).
QSize screenSizePx();
// Overrides the screen size (tests); nullopt restores the real one.
void setScreenSizeOverride(std::optional<QSize> size);
// The primary screen's rectangle in pixels.
QRect screenRect();
// The work area: the screen without the desktop's own panels and docks (SPI_GETWORKAREA).
// Without an override of its own it follows the screen size override.
QRect workArea();
void setWorkAreaOverride(std::optional<QRect> area);
// Tests have set the screen size or the work area.
bool screenSizeOverridden();

// Lets the window system map a window just shown and give it its frame (bounded, so that a
// display without a window manager does not hold the program up). User input waits.
void waitUntilMapped(QWidget* window, int maxMs = 1000);

// GetCursorPos: pointer position on the screen in pixels.
QPoint GetCursorPos();
// Tests place the pointer here instead of moving the real one.
void setCursorPosOverride(std::optional<QPoint> pos);

// Screen.MousePointer = 11 (hourglass) / 0 (default).
void setBusyCursor(bool busy);
bool busyCursor();

} // namespace plat
