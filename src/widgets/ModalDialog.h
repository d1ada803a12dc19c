#pragma once

class QDialog;

// Runs a dialog modally, and once it has closed gives the keyboard back to the window that
// was active before it, and there to the control that had the focus. A window manager does
// that by itself; without one, keys would go nowhere until the user clicks a window.
int RunModal(QDialog& dialog);
