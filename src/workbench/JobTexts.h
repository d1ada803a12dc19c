#pragma once

#include <string>

// The texts a job form shows. Only the destination path is edited in the form; the job
// takes it back before every step that uses it.
struct JobTexts {
    std::string frameLabel = "Frame 0";
    std::string destinationPath;
    std::string sourcePath;
    std::string videoAlgorithmText = "N/A";
    std::string audioAlgorithmText = "N/A";
    std::string workModeText = "N/A";
    std::string sourceTypeTag;
    std::string destinationTypeTag;
};
