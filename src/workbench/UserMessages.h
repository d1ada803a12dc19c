#pragma once

#include <string>

// Where the system's messages to the user go: the desktop shows each as a modal message
// box with one OK button, the batch command prints it. Texts are passed exactly as the
// system words them.
class IUserMessages {
public:
    IUserMessages() = default;
    IUserMessages(const IUserMessages&) = delete;
    IUserMessages& operator=(const IUserMessages&) = delete;
    virtual ~IUserMessages() = default;

    virtual void ShowMessage(const std::string& text) = 0;
};
