#pragma once

#include <cstdint>

// Global library initialisation made before every create: processor-specific code only
// when useAssembly is set, plain code otherwise. Safe to call from several threads; the
// library is initialised again only when the choice differs from the last one.
void InitialiseXvid(int32_t useAssembly, int32_t debugLevel);

// The library's create calls crash unless it has been initialised once; this initialises
// it with plain code when nothing has yet.
void EnsureXvidInitialised();
