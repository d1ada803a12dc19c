#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Display order worked out from the coding types alone (letters I, P, B, S in decoding
// order), not from the stream's time stamps: a B-VOP is shown at once, an I-, P- or S-VOP
// after the B-VOPs that follow it. Answers each VOP's display position.
inline std::vector<size_t> DisplayPositions(const std::vector<char>& types) {
    std::vector<size_t> display(types.size());
    size_t shown = 0;
    std::optional<size_t> held;
    for (size_t k = 0; k < types.size(); ++k) {
        if (types[k] == 'B') {
            display[k] = shown++;
            continue;
        }
        if (held) {
            display[*held] = shown++;
        }
        held = k;
    }
    if (held) {
        display[*held] = shown;
    }
    return display;
}

// The picture each VOP of a prediction run stands for: a predicted P-VOP the one `ahead`
// times its display distance to the reference decoded before it further on, every other
// VOP its own.
inline std::vector<int> MeasuredPositions(const std::vector<char>& types, int ahead) {
    const std::vector<size_t> display = DisplayPositions(types);
    std::vector<int> measured(types.size());
    std::optional<int> previousReference;
    for (size_t k = 0; k < types.size(); ++k) {
        const auto shown = static_cast<int>(display[k]);
        measured[k] = shown;
        if (types[k] == 'B') {
            continue;
        }
        if (types[k] == 'P' && previousReference) {
            measured[k] = shown + ahead * (shown - *previousReference);
        }
        previousReference = shown;
    }
    return measured;
}
