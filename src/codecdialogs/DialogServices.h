#pragma once

#include "widgets/FileDialogs.h"

class ProfileStore;
class IUserMessages;

// What the codec dialogs work with: the profile they read and write, where their messages
// go, and how they ask for an existing file.
struct DialogServices {
    ProfileStore& profile;
    IUserMessages& messages;
    FileChooser chooseFile = ChooseExistingFile;
};
