#pragma once

#include "workbench/UserMessages.h"

// Shows each message as a modal box titled with the application name and one OK button.
class QtUserMessages : public IUserMessages {
public:
    void ShowMessage(const std::string& text) override;
};
