#include <algorithm>

#include "BatchCommand.h"

// The bounds of the section the entries are gathered in, which the linker defines.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the names the linker gives them
extern "C" const BatchCommand* const __start_tavelin_batch_commands[];
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" const BatchCommand* const __stop_tavelin_batch_commands[];

const std::vector<BatchCommand>& BatchCommands() {
    static const std::vector<BatchCommand> commands = [] {
        std::vector<BatchCommand> sorted;
        for (const BatchCommand* const* entry = __start_tavelin_batch_commands;
             entry != __stop_tavelin_batch_commands; ++entry) {
            sorted.push_back(**entry);
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const BatchCommand& a, const BatchCommand& b) { return a.name < b.name; });
        return sorted;
    }();
    return commands;
}
