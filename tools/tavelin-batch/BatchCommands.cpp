/*
 * Collects the subcommands that static registration objects add and hands them out sorted by name.
 */
#include <algorithm>

#include "BatchCommand.h"

namespace {

std::vector<BatchCommand>& Registry() {
    // Built on the first call, so registrations in other files find it ready whatever their
    // initialisation order.
    static std::vector<BatchCommand> commands;
    return commands;
}

}  // namespace

BatchCommandRegistration::BatchCommandRegistration(std::string_view name, std::string_view summary,
                                                   BatchCommandFunction run) {
    auto& commands = Registry();
    commands.push_back({name, summary, run});
    std::sort(commands.begin(), commands.end(),
              [](const BatchCommand& a, const BatchCommand& b) { return a.name < b.name; });
}

const std::vector<BatchCommand>& BatchCommands() {
    return Registry();
}
