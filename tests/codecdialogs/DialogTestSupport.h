#pragma once

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "codecdialogs/DialogServices.h"
#include "settings/ProfileStore.h"
#include "support/QtTestSupport.h"

// A dialog's world in a test: an empty profile of its own, recorded messages, and a file
// chooser that answers chosenFile and remembers what it was asked.
class DialogWorld {
public:
    DialogWorld() : profile(folder.filePath("profile.json").toStdString()) {}

    DialogServices Services() {
        return {profile, messages, [this](QWidget*, const FileQuestion& question) {
                    asked.push_back(question);
                    return chosenFile;
                }};
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
    QString chosenFile;
    std::vector<FileQuestion> asked;
};
