#include "codec/XvidGlobal.h"

#include <xvid.h>

#include <atomic>

#include "codec/DecoderEntry.h"

namespace {

std::atomic<bool> initialised{false};

}  // namespace

void InitialiseXvid(int32_t useAssembly, int32_t debugLevel) {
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
