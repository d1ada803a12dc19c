#pragma once

#include <QStringList>
#include <functional>
#include <string_view>
#include <vector>

// Exit statuses of the batch command.
enum BatchExit : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // the job ran and something failed
    kExitUsage = 2,    // the command line was wrong
};

struct BatchCommand {
    std::string_view name;
    std::string_view summary;
    // Receives the arguments after the subcommand's name, with the program name first.
    std::function<int(const QStringList& arguments)> run;
};

const std::vector<BatchCommand>& BatchCommands();

int RunCopyCommand(const QStringList& arguments);
