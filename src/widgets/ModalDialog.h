#pragma once

class QDialog;

// Runs a dialog modally, and once it has closed gives the keyboard back to the window that
// was active before it (or, when none was, the window that opened it, else the main window),
// and there to the control that had the focus, unless another control of that window took it
// meanwhile. A window manager does that by itself; without one, keys would go nowhere until
// the user clicks a window.
int RunModal(QDialog& dialog);
