#pragma once

class QCoreApplication;

namespace velt {

// Loads Qt's own Russian translation (qtbase_ru) from Qt's translations
// folder, so that standard dialog buttons read "Да", "Нет", ...
// Returns false when the translation file is missing.
bool installQtRussianTranslation(QCoreApplication& app);

} // namespace velt
