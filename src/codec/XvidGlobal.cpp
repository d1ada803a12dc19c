#include "codec/XvidGlobal.h"

#include <xvid.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "codec/DecoderEntry.h"

namespace {

std::atomic<bool> initialised{false};
// The library rewrites its global tables at every initialisation, which must not happen
// while instances on other threads use them: it is initialised again only when the
// choice of code changes.
std::mutex initialising;
std::optional<std::pair<int32_t, int32_t>> initialisedWith;

}  // namespace

void InitialiseXvid(int32_t useAssembly, int32_t debugLevel) {
    const std::pair<int32_t, int32_t> choice{useAssembly != 0 ? 1 : 0, debugLevel};
    const std::lock_guard lock(initialising);
    if (initialisedWith == choice) {
        return;
    }
    initialisedWith = choice;
    xvid_gbl_init_t init{};
    init.version = kXvidRecordVersion;
    init.cpu_flags = useAssembly != 0 ? 0U : static_cast<unsigned int>(XVID_CPU_FORCE);
    init.debug = debugLevel;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    initialised = true;
}

void EnsureXvidInitialised() {
    if (!initialised) {
        InitialiseXvid(0, 0);
    }
}
