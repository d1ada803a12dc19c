/*
 * Reads the lock keys from the X server in builds with X11 support, and otherwise reports them as
 * unknown.
 */
#include "app/KeyboardIndicators.h"

#include <QGuiApplication>

#ifdef TAVELIN_HAVE_X11
#include <X11/XKBlib.h>
#endif

std::optional<LockKeyStates> QueryLockKeyStates() {
#ifdef TAVELIN_HAVE_X11
    // The interface is null when Qt runs on another platform plugin, such as Wayland, so X11
    // support in the build does not guarantee a display.
    const auto* x11 = qGuiApp == nullptr
                          ? nullptr
                          : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 == nullptr ? nullptr : x11->display();
    unsigned int state = 0;
    if (display == nullptr || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    // The core keyboard's first three indicators are Caps, Num and Scroll Lock.
    return LockKeyStates{(state & 1U) != 0, (state & 2U) != 0, (state & 4U) != 0};
#else
    return std::nullopt;
#endif
}
