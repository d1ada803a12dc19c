/*
 * Loads modules with LoadRuntimeModule and checks what comes back: a handle with its path and
 * entry points, or no handle and a failure text naming the module and the reason. The environment
 * variable TAVELIN_MODULE_DIR decides where modules are looked for; the first two tests set it
 * through ModuleFolder, and the last clears it to reach the default places.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/ContainerModule.h"
#include "media/RuntimeModule.h"

namespace {

// Points TAVELIN_MODULE_DIR at a folder for one test.
class ModuleFolder {
public:
    explicit ModuleFolder(const std::string& folder) { ::setenv(kVariable, folder.c_str(), 1); }
    // A copy's destructor would unset the variable while the first object still counts on it.
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;
    ~ModuleFolder() { ::unsetenv(kVariable); }

private:
    static constexpr char kVariable[] = "TAVELIN_MODULE_DIR";
};

TEST(RuntimeModule, AModuleIsLoadedFromTheFolderNamedWithItsEntryPoint) {
    const ModuleFolder folder(TAVELIN_MODULE_BUILD_DIR);
    const RuntimeModule module = LoadRuntimeModule(kContainerModuleFile, kContainerModuleEntry);
    ASSERT_NE(module.handle, nullptr) << module.failure;
    EXPECT_TRUE(module.failure.empty());
    EXPECT_EQ(std::filesystem::path(module.path),
              std::filesystem::path(TAVELIN_MODULE_BUILD_DIR) / kContainerModuleFile);
    EXPECT_NE(module.Entry(kContainerModuleEntry), nullptr);
    EXPECT_EQ(module.Entry("no_such_entry"), nullptr);
}

TEST(RuntimeModule, AModuleThatCannotServeSaysWhyNamingIt) {
    const std::filesystem::path temporary =
        std::filesystem::temp_directory_path() / ("tavelin-modules-" + std::to_string(::getpid()));
    std::filesystem::create_directories(temporary);
    std::ofstream(temporary / "broken.so") << "not a shared object";
    // The link puts the real module under the temporary folder's name, so it is found there and
    // fails only for the entry it lacks.
    std::filesystem::create_symlink(
        std::filesystem::path(TAVELIN_MODULE_BUILD_DIR) / kContainerModuleFile,
        temporary / "other.so");
    const std::string folder = temporary.string();
    const struct {
        const char* file;
        std::string says;
    } cases[] = {
        {"absent.so", "the module absent.so is missing (looked for it in " + folder + ")"},
        {"broken.so", "the module " + folder + "/broken.so cannot be loaded: "},
        {"other.so", "the module " + folder + "/other.so cannot be used: it has no entry " +
                         std::string(kContainerModuleEntry) + "_elsewhere"},
    };
    const ModuleFolder chosen(folder);
    for (const auto& c : cases) {
        const std::string entry = std::string(kContainerModuleEntry) + "_elsewhere";
        const RuntimeModule module = LoadRuntimeModule(c.file, entry.c_str());
        EXPECT_EQ(module.handle, nullptr) << c.file;
        // Only the start is compared, because for broken.so a further reason follows the colon.
        EXPECT_EQ(module.failure.substr(0, c.says.size()), c.says) << module.failure;
    }
    // This removes the link, not the built module it points to.
    std::filesystem::remove_all(temporary);
}

TEST(RuntimeModule, WithoutAChosenFolderModulesAreLookedForBesideTheProgramAndInItsInstallation) {
    ::unsetenv("TAVELIN_MODULE_DIR");
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string beside = program.parent_path().string();
    // With a value such as ../lib, a program folder /x/bin gives /x/lib, and the message is
    // expected to name the folder in that shortened form.
    const std::string installed =
        (program.parent_path() / TAVELIN_MODULE_INSTALL_DIR).lexically_normal().string();
    const RuntimeModule module = LoadRuntimeModule("absent.so", "entry");
    EXPECT_EQ(module.handle, nullptr);
    EXPECT_EQ(module.failure, "the module absent.so is missing (looked for it in " + beside +
                                  " and " + installed + ")");
}

}  // namespace
