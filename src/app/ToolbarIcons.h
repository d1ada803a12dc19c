#pragma once

#include <QIcon>

// The 16 x 16 toolbar pictures and the application icon, drawn in code.
namespace ToolbarIcons {
// The icon for a command number, or an empty icon for a command without a picture.
QIcon ForCommand(int command);
QIcon Application();
}  // namespace ToolbarIcons
