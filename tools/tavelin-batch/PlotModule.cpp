/*
 * Loads the plot module at most once and keeps the drawing or the reason for the failure, which
 * later calls get again.
 */
#include "PlotModule.h"

#include "media/RuntimeModule.h"

namespace {

struct LoadedDrawing {
    const PlotDrawing* drawing = nullptr;
    std::string failure;
};

LoadedDrawing Load() {
    const RuntimeModule module = LoadRuntimeModule(kPlotModuleFile, kPlotModuleEntry);
    if (module.handle == nullptr) {
        return {nullptr, module.failure};
    }
    const auto entry = reinterpret_cast<PlotDrawingEntry>(module.Entry(kPlotModuleEntry));
    return {entry(), {}};
}

}  // namespace

const PlotDrawing* LoadPlotDrawing(std::string& failure) {
    // A local static is initialised once even with several threads calling, so a failed load is
    // not tried again.
    static const LoadedDrawing loaded = Load();
    failure = loaded.failure;
    return loaded.drawing;
}
