/*
 * Keeps the object-name lists behind ControlTables as constexpr arrays, and each accessor returns
 * a span over one array, so callers walk the lists without copying and each list's length comes
 * from its array. OperationControls reads these spans to enable and disable controls and to
 * restore captions. Some names sit in more than one list, so the rules that apply to them combine:
 * btnConnectionWrite is a link button with a caption of its own, and the two factory-settings
 * buttons appear in both procedure-related lists and among the own captions.
 */
#include "ui/services/ControlTables.h"

namespace velt {

namespace {

// btnEEPROMRead has no matching write button, so this list is one entry longer than the write
// list.
constexpr const char* kReadButtons[] = {
    "btnZagolovokRead", "btnEEPROMRead",     "btnParamRead1",   "btnParamRead2",
    "btnParamRead3",    "btnParamRead4",     "btnParamRead",    "btnGradACPRead",
    "btnGradCapRead1",  "btnGradCapRead2",   "btnGradCapRead3", "btnGradCapRead4",
    "btnTGradRead",     "btnIndicationRead", "btnRelayRead",    "btnManualCalibrationRead",
    "btnOtherRead",
};

constexpr const char* kWriteButtons[] = {
    "btnZagolovokWrite", "btnParamWrite1",  "btnParamWrite2",     "btnParamWrite3",   "btnParamWrite4",
    "btnParamWrite",     "btnGradACPWrite", "btnGradCapWrite1",   "btnGradCapWrite2", "btnGradCapWrite3",
    "btnGradCapWrite4",  "btnTGradWrite",   "btnIndicationWrite", "btnRelayWrite",    "btnManualCalibrationWrite",
    "btnOtherWrite",
};

constexpr const char* kLinkButtons[] = {"btnReadingsStart", "btnConnectionWrite", "btnConnect", "btnConnectKALM"};

// Enability disables these on every disabling call, whether or not a procedure runs.
constexpr const char* kProcedureButtons[] = {"btnCalibrACP", "btnCalibrCAP", "btnCalibrAll", "btnPoverka", "btnOTK"};

// The five start buttons plus both factory-settings buttons; Enability enables them only on an
// enabling call made while no procedure runs.
constexpr const char* kProcedureButtonsEnabledAfter[] = {"btnCalibrACP",         "btnCalibrCAP", "btnCalibrAll",
                                                         "btnPoverka",           "btnOTK",       "btnFactorySettings",
                                                         "btnFactorySettingsOTK"};

// Enability never enables these; it disables them only while no procedure runs, so during a
// procedure the cancel buttons keep their state.
constexpr const char* kDisabledUnlessProcedure[] = {"btnCancelKalibrACP", "btnCancelKalibrCAP", "btnCancelPoverka",
                                                    "btnFactorySettings", "btnFactorySettingsOTK"};

constexpr const char* kOperationMenuItems[] = {"EEPROMToFile", "FileToEEPROM", "mnuEEPROMRead", "mnuParam"};

// Each entry gives the caption BackControls restores and the success caption that
// reserveCaptionSpace also sizes the button for.
constexpr ControlTables::Caption kOwnCaptions[] = {
    {"btnFactorySettings", "Завод. уст.", "OK, записано!"},
    {"btnFactorySettingsOTK", "Завод. уст.", "OK, записано!"},
    {"btnConnect", "Установить связь", "OK, установлена!"},
    {"btnConnectKALM", "Установить связь с КАЛМ", "OK, установлена!"},
    {"btnConnectionWrite", "Записать в прибор", "OK, записано!"},
};

} // namespace

// The span takes its length from the array, so adding a name here needs no other change.
std::span<const char* const> ControlTables::readButtons()
{
    return kReadButtons;
}
std::span<const char* const> ControlTables::writeButtons()
{
    return kWriteButtons;
}
std::span<const char* const> ControlTables::linkButtons()
{
    return kLinkButtons;
}
std::span<const char* const> ControlTables::procedureButtons()
{
    return kProcedureButtons;
}
std::span<const char* const> ControlTables::procedureButtonsEnabledAfter()
{
    return kProcedureButtonsEnabledAfter;
}
std::span<const char* const> ControlTables::disabledUnlessProcedure()
{
    return kDisabledUnlessProcedure;
}
std::span<const char* const> ControlTables::operationMenuItems()
{
    return kOperationMenuItems;
}
std::span<const ControlTables::Caption> ControlTables::ownCaptions()
{
    return kOwnCaptions;
}

} // namespace velt
