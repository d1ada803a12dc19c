#pragma once

#include <QStringList>
#include <string_view>
#include <vector>

// Exit statuses of the batch command.
enum BatchExit : int {
    kExitSuccess = 0,
    kExitFailure = 1,  // the job ran and something failed
    kExitUsage = 2,    // the command line was wrong
};

// Receives the arguments after the subcommand's name, with the program name first.
using BatchCommandFunction = int (*)(const QStringList& arguments);

struct BatchCommand {
    std::string_view name;
    std::string_view summary;
    BatchCommandFunction run;
};

// Each subcommand's file registers itself with a static BatchCommandRegistration, so
// adding a subcommand touches no shared list.
struct BatchCommandRegistration {
    BatchCommandRegistration(std::string_view name, std::string_view summary,
                             BatchCommandFunction run);
};

// The registered subcommands, sorted by name.
const std::vector<BatchCommand>& BatchCommands();
