#include <QApplication>
#include <cstdio>

#include "app/CTavelinApp.h"
#include "app/QtUserMessages.h"
#include "app/StartupOptions.h"
#include "settings/ProfileStore.h"

int main(int argc, char* argv[]) {
    // Help and version are answered before the toolkit looks for a display, so that they
    // work in a terminal without one (and for the manual page made from them).
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (const StartupRequest request = FindStartupRequest(arguments);
        request != StartupRequest::kRun) {
        std::fputs(qPrintable(StartupRequestText(request)), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(CTavelinApp::kCompany);
    QCoreApplication::setApplicationName(CTavelinApp::kApplication);
    // Lets the desktop match the windows with the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(TAVELIN_APP_ID);
    ProfileStore profile(ProfileStore::DefaultPath());
    QtUserMessages messages;
    CTavelinApp app(profile, messages);
    if (!app.InitInstance(QApplication::arguments())) {
        return 1;
    }
    return QApplication::exec();
}
