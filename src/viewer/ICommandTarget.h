#pragma once

// One link of the command route (view, document, frame, application). With execute false
// it only answers whether it handles the command, which is what enables menu items and
// toolbar buttons; a command nobody handles is shown disabled.
class ICommandTarget {
public:
    ICommandTarget() = default;
    ICommandTarget(const ICommandTarget&) = delete;
    ICommandTarget& operator=(const ICommandTarget&) = delete;
    virtual ~ICommandTarget() = default;

    virtual bool OnCommand(int command, bool execute) = 0;
    // Whether a command that switches something is on, for its check mark.
    virtual bool IsCommandChecked(int /*command*/) const { return false; }
};
