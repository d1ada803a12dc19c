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

// Each subcommand's file names itself with TAVELIN_BATCH_COMMAND(name, summary, run), so adding
// a subcommand touches no shared list. The entries are constants whose addresses the linker
// gathers into one section: registering objects instead would run code for every
// subcommand at every start.
#define TAVELIN_BATCH_COMMAND(name, summary, run)                                             \
    constexpr BatchCommand kBatchCommand{name, summary, run};                                 \
    [[gnu::used,                                                                              \
      gnu::section("tavelin_batch_commands")]] const BatchCommand* const kBatchCommandEntry = \
        &kBatchCommand

// The subcommands, sorted by name.
const std::vector<BatchCommand>& BatchCommands();
