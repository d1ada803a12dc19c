#pragma once

#include "codecdialogs/CXvidAdvPage.h"
#include "codecdialogs/DialogServices.h"

// "Debug": whether the codec may use processor-specific code, and the "Vision Processor 8"
// switch with its ROM code file. The choice is stored when the advanced dialog is
// confirmed; with "Vision Processor 8" ticked that needs a ROM code file that opens, else
// the page says so and keeps the dialog open. A file picked with "..." is stored at once.
class CXvidAdvDebug : public CXvidAdvPage {
    Q_OBJECT

public:
    static constexpr int kNoOptimizationButton = 1045;
    static constexpr int kForceOptimizationButton = 1046;
    static constexpr int kVisionProcessorCheck = 1047;
    static constexpr int kBrowseButton = 1049;
    static constexpr int kRomCodeEdit = 1050;
    static constexpr const char* kRomCodeFailure = "Failed to open the ROM CODE file!";

    CXvidAdvDebug(DialogServices services, QWidget* parent);

    LeaveAnswer TakeLeave() override;

private:
    void Open();
    // The switch and its file count only with optimizations forced and the switch ticked;
    // a tick the switch keeps while it is disabled still counts.
    void EnableVisionProcessor();
    void EnableRomCode();
    void Browse();
    bool RomCodeOpens() const;

    DialogServices services_;
};
