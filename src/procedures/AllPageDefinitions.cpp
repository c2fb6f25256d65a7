/*
 * Joins the memory pages and the coefficient pages into one lookup list. It also works out which
 * channel pages and matrix pairs of a page exist on a given device and image.
 */
#include "procedures/AllPageDefinitions.h"

#include "procedures/CoefficientPageDefinitions.h"

#include <vector>

namespace velt {

std::span<const PageDefinition* const> allPageDefinitions()
{
    // Built once, on the first call; later calls return the same pointers in the same order.
    static const std::vector<const PageDefinition*> pages = [] {
        std::vector<const PageDefinition*> all;
        for (const PageDefinition& page : pageDefinitions()) {
            all.push_back(&page);
        }
        for (const PageDefinition& page : coefficientPageDefinitions()) {
            all.push_back(&page);
        }
        return all;
    }();
    return pages;
}

const PageDefinition* findAnyPage(const QString& name)
{
    for (const PageDefinition* page : allPageDefinitions()) {
        // The match is exact and case-sensitive, and the first page with that name wins.
        if (name == QLatin1String(page->name)) {
            return page;
        }
    }
    return nullptr;
}

bool pageExistsOn(const PageDefinition& page, DeviceKind kind, const QString& family, const ParamTarget& target)
{
    // A page's own exists test overrides the default. Without one, an untargeted page always
    // exists and a targeted one needs a valid target for the kind and family.
    if (page.exists != nullptr) {
        return page.exists(kind, family, target);
    }
    return !page.targeted || paramTargetValid(kind, family, target);
}

QList<ParamTarget> pageTargetCandidates(const PageDefinition& page)
{
    if (!page.targeted) {
        return {ParamTarget{}};
    }
    QList<ParamTarget> candidates;
    // A targeted page has twenty candidates: each channel page a, followed by its four pairs
    // (a,1)..(a,4).
    for (int a = 1; a <= 4; ++a) {
        candidates << ParamTarget::page(a);
        for (int b = 1; b <= 4; ++b) {
            candidates << ParamTarget::pair(a, b);
        }
    }
    return candidates;
}

QList<ParamTarget> pageTargetsOn(const PageDefinition& page, const QByteArray& image, DeviceKind kind,
                                 const QString& family)
{
    QList<ParamTarget> targets;
    for (const ParamTarget& target : pageTargetCandidates(page)) {
        // A target is kept only when it exists for the kind and family and is also on this image's
        // matrix.
        if (pageExistsOn(page, kind, family, target) && paramTargetOnMatrix(image, kind, family, target)) {
            targets << target;
        }
    }
    return targets;
}

} // namespace velt
