#include "codec/XvidGlobal.h"

#include <xvid.h>

#include "codec/DecoderEntry.h"

void InitialiseXvid(int32_t useAssembly, int32_t debugLevel) {
    xvid_gbl_init_t init{};
    init.version = kXvidRecordVersion;
    init.cpu_flags = useAssembly != 0 ? 0U : static_cast<unsigned int>(XVID_CPU_FORCE);
    init.debug = debugLevel;
    xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
}
