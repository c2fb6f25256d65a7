#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

// The result fields of the verification and acceptance pages
// (edRelError<n>ACP, ...CAP15, ...CAP020, ...CAP420, with the tail "OTK" on
// the acceptance page): each shows "--" until a run writes its error there,
// and keeps its text when a later run does not check its path.
class VerificationResults {
public:
    static inline const QString kUnfilled = QStringLiteral("--");

    QString text(const QString& field) const { return texts_.value(field, kUnfilled); }
    // Whether the shown error passed (yellow) or failed (red); nothing for an
    // unfilled field.
    std::optional<bool> passed(const QString& field) const
    {
        const auto it = verdicts_.constFind(field);
        return it == verdicts_.constEnd() ? std::nullopt : std::optional<bool>(*it);
    }
    void set(const QString& field, const QString& text, bool passed)
    {
        texts_.insert(field, text);
        verdicts_.insert(field, passed);
    }

private:
    QHash<QString, QString> texts_;
    QHash<QString, bool> verdicts_;
};

} // namespace velt
