#pragma once

#include <string>

// A module of ours that a command loads only when it needs it (the container reader, the
// plot drawing), so that the commands that do without it never map its libraries and pay
// for them at every start. A module is looked for beside the running program (as in the
// build tree) and then in the module folder of an installation, relative to the program,
// never at a path fixed when it was built; TAVELIN_MODULE_DIR, when set, names the one
// folder to look in instead.
struct RuntimeModule {
    // The loaded module, or null; the module stays loaded until the process ends.
    void* handle = nullptr;
    // Where the module was found, or empty.
    std::string path;
    // Why it could not be loaded, naming the module: missing (and where it was looked for),
    // refused by the dynamic loader, or without its entry point.
    std::string failure;

    // The entry point called entryName, or null.
    void* Entry(const char* entryName) const;
};

// Loads the module file fileName (for example "tavelin-containers.so") and checks that it
// has entryName. Loading it again answers the same module.
RuntimeModule LoadRuntimeModule(const std::string& fileName, const char* entryName);
