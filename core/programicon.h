#pragma once
// The program's own icon: the panel itself, a narrow dark column with the clock strip, the menu
// button and a few buttons. Drawn for any size; the build draws the theme's sizes from it.
#include <QImage>

namespace core {

QImage programIcon(int side);

} // namespace core
