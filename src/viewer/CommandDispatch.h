#pragma once

#include <span>

// A command number and the member that carries it out.
template <typename Target>
struct CommandHandler {
    int command;
    void (Target::*handler)();
};

// Answers whether one of the handlers takes the command and, when execute is set, runs it.
template <typename Target>
bool DispatchCommand(Target& target, std::span<const CommandHandler<Target>> handlers, int command,
                     bool execute) {
    for (const CommandHandler<Target>& entry : handlers) {
        if (entry.command == command) {
            if (execute) {
                (target.*entry.handler)();
            }
            return true;
        }
    }
    return false;
}
