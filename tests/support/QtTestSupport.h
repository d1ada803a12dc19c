#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "workbench/UserMessages.h"

class QComboBox;
class QObject;
class QWidget;

// Keeps every message instead of showing it.
class RecordingMessages : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Runs action on each of the next times modal dialogs once it is up (and the event loop
// turns); the action must close the dialog. Deleting the returned object withdraws the
// answer; it deletes itself once it has answered.
QObject* WhenModalAppears(std::function<void(QWidget*)> action, int times = 1);

// Chooses the list entry with this text, as a user picking it from the list does.
void SelectEntry(QComboBox* box, const QString& text);
