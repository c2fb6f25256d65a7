/*
 * Builds the four command-line definitions of the coefficient pages from one template per page.
 * Each definition's controls, read, write and existence callbacks forward to the CoefficientPages
 * functions, with the page fixed at compile time. Only the DAC page takes its channel from the
 * target's output. Every other page always uses channel 1.
 */
#include "procedures/CoefficientPageDefinitions.h"

#include "procedures/CoefficientPages.h"

#include <array>

namespace velt {

namespace {

// The page's channel: the DAC output of the target, 1 for the others.
template <CoefficientPage page> int channelOf(const ParamTarget& target)
{
    return page == CoefficientPage::Dac ? target.output : 1;
}

template <CoefficientPage page> QStringList controls(DeviceKind kind, const QString& family, const ParamTarget& target)
{
    return coefficientControls(page, kind, family, channelOf<page>(target));
}

template <CoefficientPage page> bool read(MemoryAccess& memory, const ParamTarget& target, ControlState& state)
{
    return readCoefficientPage(memory, page, channelOf<page>(target), state);
}

template <CoefficientPage page> bool write(MemoryAccess& memory, const ParamTarget& target, ControlState& state)
{
    return writeCoefficientPage(memory, page, channelOf<page>(target), state);
}

// A combined target has no coefficient page, whatever the kind.
template <CoefficientPage page> bool exists(DeviceKind kind, const QString&, const ParamTarget& target)
{
    return !target.combined && coefficientPageExists(page, kind, channelOf<page>(target));
}

template <CoefficientPage page> constexpr PageDefinition definition(const char* name)
{
    // The flag is set only for the DAC page, the one the command line addresses by channel.
    return {name, page == CoefficientPage::Dac, controls<page>, read<page>, write<page>, exists<page>};
}

constexpr std::array<PageDefinition, 4> kCoefficientPages{{
    definition<CoefficientPage::Adc>("adc"),
    definition<CoefficientPage::Dac>("dac"),
    definition<CoefficientPage::Temperature>("tcorr"),
    definition<CoefficientPage::Manual>("manual"),
}};

} // namespace

std::span<const PageDefinition> coefficientPageDefinitions()
{
    return kCoefficientPages;
}

} // namespace velt
