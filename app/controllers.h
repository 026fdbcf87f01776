#pragma once
// The subsystems' controllers of a window: pages, buttons, file operations and tools, each
// made and connected to the window's menus, buttons and drops.
namespace core {
class FileZelnori;
}

namespace app {

void attachControllers(core::FileZelnori& w);

} // namespace app
