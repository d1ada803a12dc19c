#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "codecdialogs/DialogServices.h"
#include "settings/ProfileStore.h"
#include "support/QtTestSupport.h"
#include "widgets/TableDialog.h"
#include "workbench/ProfileKeys.h"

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

    // What the codec options section holds under key, or kAbsent when nothing is stored.
    static constexpr int32_t kAbsent = -12345;
    int32_t StoredInt(std::string_view key) const {
        return profile.GetProfileInt(profile_keys::kAdvanceSection, key, kAbsent);
    }
    void StoreInt(std::string_view key, int32_t value) {
        profile.WriteProfileInt(profile_keys::kAdvanceSection, key, value);
    }

    QTemporaryDir folder;
    ProfileStore profile;
    RecordingMessages messages;
    QString chosenFile;
    std::vector<FileQuestion> asked;
};

// Clicks a button of a dialog where a user does: near its left edge, on the indicator of a
// check box or radio button, whose width beyond the text takes no clicks.
inline void ClickControl(const TableDialog& dialog, int number) {
    QAbstractButton* button = dialog.Control<QAbstractButton>(number);
    ASSERT_NE(button, nullptr) << "control " << number;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Whether the controls of these numbers are enabled, failing the test when they disagree.
inline bool EnabledTogether(const TableDialog& dialog, std::initializer_list<int> numbers) {
    const bool first = dialog.controls()[*numbers.begin()]->isEnabled();
    for (const int number : numbers) {
        EXPECT_EQ(dialog.controls()[number]->isEnabled(), first) << "control " << number;
    }
    return first;
}

// Leaves a shown dialog as a user who changed their mind, with the Escape key or "Cancel",
// and checks that it closed unconfirmed.
inline void Dismiss(TableDialog& dialog, bool withEscape) {
    if (withEscape) {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else {
        ClickControl(dialog, 2);
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}
