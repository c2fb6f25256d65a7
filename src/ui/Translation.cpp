#include "ui/Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace velt {

namespace {

// Qt 6 moved some texts into contexts its Russian translation does not have
// yet ("Folder" of the file dialog now comes from QAbstractFileIconProvider):
// those are looked up under the context that held them before.
class MovedContextTranslator : public QTranslator {
public:
    MovedContextTranslator(const QTranslator& qtbase, QObject* parent) : QTranslator(parent), qtbase_(qtbase) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        QString text = qtbase_.translate("QFileDialog", sourceText, disambiguation, n);
        return text.isEmpty() ? qtbase_.translate("QFileDialog", sourceText, nullptr, n) : text;
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& qtbase_;
};

} // namespace

bool installQtRussianTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    const bool installed = QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new MovedContextTranslator(*translator, &app));
    return installed;
}

} // namespace velt
