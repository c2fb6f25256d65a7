#pragma once

#include <span>

namespace velt {

// Object names of the controls that the operation framing enables, disables
// and gives back their standard captions.
struct ControlTables {
    // Read buttons, standard caption "Прочитать".
    static std::span<const char* const> readButtons();
    // Write buttons, standard caption "Записать".
    static std::span<const char* const> writeButtons();
    // Link and readings buttons enabled and disabled together with the read buttons.
    static std::span<const char* const> linkButtons();
    // Procedure start buttons, disabled by every operation and enabled only
    // while no procedure runs.
    static std::span<const char* const> procedureButtons();
    // Procedure buttons that are enabled after an operation (no procedure running).
    static std::span<const char* const> procedureButtonsEnabledAfter();
    // Controls that an operation disables only when no procedure runs.
    static std::span<const char* const> disabledUnlessProcedure();
    // Memory and verification menu items.
    static std::span<const char* const> operationMenuItems();

    struct Caption {
        const char* objectName;
        const char* text;
        const char* success; // the "OK, ..." caption the button may show instead
    };
    // Buttons with captions of their own.
    static std::span<const Caption> ownCaptions();

    // Standard captions of the read and write buttons, and the captions that
    // replace them after a success.
    static constexpr const char* kReadCaption = "Прочитать";
    static constexpr const char* kWriteCaption = "Записать";
    static constexpr const char* kReadSuccess = "OK, прочитано!";
    static constexpr const char* kWriteSuccess = "OK, записано!";
};

} // namespace velt
