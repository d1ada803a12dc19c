#include "BatchCommand.h"

const std::vector<BatchCommand>& BatchCommands() {
    static const std::vector<BatchCommand> commands{
        {"copy", "cut a raw YUV 4:2:0 file into pictures and write them to another file",
         RunCopyCommand},
    };
    return commands;
}
