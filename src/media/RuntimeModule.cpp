#include "media/RuntimeModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The folders a module is looked for in, in order.
std::vector<std::filesystem::path> ModuleFolders() {
    if (const char* chosen = std::getenv("TAVELIN_MODULE_DIR"); chosen != nullptr && *chosen) {
        return {std::filesystem::path(chosen)};
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path beside = program.parent_path();
    return {beside, (beside / TAVELIN_MODULE_INSTALL_DIR).lexically_normal()};
}

std::string FolderList(const std::vector<std::filesystem::path>& folders) {
    std::string list;
    for (size_t i = 0; i < folders.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i].string();
    }
    return list.empty() ? std::string("no folder: the program's own path is unknown") : list;
}

}  // namespace

void* RuntimeModule::Entry(const char* entryName) const {
    return handle != nullptr ? ::dlsym(handle, entryName) : nullptr;
}

RuntimeModule LoadRuntimeModule(const std::string& fileName, const char* entryName) {
    RuntimeModule module;
    const std::vector<std::filesystem::path> folders = ModuleFolders();
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path candidate = folder / fileName;
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            continue;
        }
        module.path = candidate.string();
        // Bound at once, so that a module built against other libraries fails here, with
        // the loader's reason, rather than in the middle of a job.
        module.handle = ::dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module.handle == nullptr) {
            const char* reason = ::dlerror();
            module.failure = "the module " + module.path + " cannot be loaded: " +
                             (reason != nullptr ? reason : "the dynamic loader gives no reason");
            return module;
        }
        if (module.Entry(entryName) == nullptr) {
            module.failure =
                "the module " + module.path + " cannot be used: it has no entry " + entryName;
            // Left loaded as every module is: unloading the libraries it brought would
            // leave whatever they allocated when loading without an owner.
            module.handle = nullptr;
        }
        return module;
    }
    module.failure =
        "the module " + fileName + " is missing (looked for it in " + FolderList(folders) + ")";
    return module;
}
