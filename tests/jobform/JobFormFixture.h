#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jobform/JobFormDriving.h"
#include "workbench/HandoverOf.h"
#include "workbench/SampleSequence.h"
#include "workbench/TempProfile.h"

// A job window over a source file, with a profile of its own, recorded messages, and file
// dialogs answered from the fixture.
class JobFormTest : public testing::Test {
protected:
    static constexpr FrameGeometry kQcif{176, 144};

    std::string Path(const std::string& name) const { return profile.Folder() + "/" + name; }

    std::string WriteSource(const std::string& name, int32_t pictures) const {
        const std::string path = Path(name);
        EXPECT_TRUE(SampleSequence(kQcif).WriteFile(path, pictures));
        return path;
    }

    // The job a raw sequence or an MPEG-4 window opens on its file.
    std::unique_ptr<CMM_MainView> OpenJob(const std::string& path, const char* tag,
                                          FrameGeometry geometry = kQcif) {
        auto view = std::make_unique<CMM_MainView>(nullptr, HandoverOf(path, tag, geometry),
                                                   profile.store, messages);
        view->SetDestinationChooser([this](QWidget*, const FileQuestion& question) {
            destinationQuestions.push_back(question);
            return chosenDestination;
        });
        view->SetExistingFileChooser([this](QWidget*, const FileQuestion& question) {
            existingQuestions.push_back(question);
            return chosenExisting;
        });
        view->show();
        return view;
    }

    TempProfile profile;
    RecordingMessages messages;
    QString chosenDestination;
    QString chosenExisting;
    std::vector<FileQuestion> destinationQuestions;
    std::vector<FileQuestion> existingQuestions;
};
