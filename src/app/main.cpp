/*
 * Starts the Qt application, sets its identity, builds the profile store and message object the
 * main object needs, and enters the event loop only if initialisation succeeds.
 */
#include <QApplication>

#include "app/CTavelinApp.h"
#include "app/QtUserMessages.h"
#include "settings/ProfileStore.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(CTavelinApp::kCompany);
    QCoreApplication::setApplicationName(CTavelinApp::kApplication);
    ProfileStore profile(ProfileStore::DefaultPath());
    QtUserMessages messages;
    CTavelinApp app(profile, messages);
    if (!app.InitInstance(QApplication::arguments())) {
        return 1;
    }
    return QApplication::exec();
}
