/*
 * Finds the window's PageController for a page definition so that tests can reach the page's root
 * widget and check which definition it serves. The match is made on the page's name alone, and the
 * window's action objects must already be built.
 */
#pragma once

#include "device/MemoryPages.h"
#include "ui/MainWindow.h"
#include "ui/pages/CoefficientActions.h"
#include "ui/pages/MemoryActions.h"
#include "ui/pages/PageController.h"
#include "ui/pages/ParamActions.h"

namespace velt::test {

// The window's controller of a page, by the page's PAGE word.
inline PageController& controllerOf(const MainWindow& window, const PageDefinition& page)
{
    // Names are compared exactly as Latin-1 text, so case and spelling must match the page
    // definitions.
    const QLatin1String name(page.name);
    if (name == QLatin1String("header")) {
        return window.memoryActions().header();
    }
    if (name == QLatin1String("params")) {
        return window.paramActions().page();
    }
    if (name == QLatin1String("relays")) {
        return window.relayActions();
    }
    if (name == QLatin1String("indication")) {
        return window.indicationActions();
    }
    if (name == QLatin1String("other")) {
        return window.otherActions();
    }
    if (name == QLatin1String("adc")) {
        return window.coefficientActions().page(CoefficientPage::Adc);
    }
    if (name == QLatin1String("dac")) {
        return window.coefficientActions().page(CoefficientPage::Dac);
    }
    if (name == QLatin1String("tcorr")) {
        return window.coefficientActions().page(CoefficientPage::Temperature);
    }
    // Any name not matched above lands on the manual coefficient page, so a new or misspelled page
    // name gets no failure here; the definition check in PageBindingTest catches it instead.
    return window.coefficientActions().page(CoefficientPage::Manual);
}

} // namespace velt::test
