/*
 * Maps run kinds and results to their stored names and displayed titles through two small tables
 * searched in order. Each enumerator has one row, so the empty-string fallbacks only cover values
 * outside the enums. Lookups by name match exactly and case-sensitively, and return nothing for an
 * unknown name.
 */
#include "procedures/RunRecord.h"

namespace velt {

namespace {

struct KindNames {
    RunKind key;
    const char* name;
    const char* title;
};

// Names are ASCII and read as Latin-1, while titles are Cyrillic and read as UTF-8, so a new row
// must keep that split.
constexpr KindNames kKindNames[] = {
    {RunKind::AdcCalibration, "adc", "Градуировка АЦП"},
    {RunKind::DacCalibration, "dac", "Градуировка ЦАП"},
    {RunKind::AllChannelCalibration, "all", "Общая градуировка"},
    {RunKind::Verification, "verify", "Поверка"},
    {RunKind::Acceptance, "accept", "Приёмо-сдаточные испытания"},
    {RunKind::FactorySettings, "factory-settings", "Заводские установки"},
};

struct ResultNames {
    RunResult key;
    const char* name;
    const char* title;
};

constexpr ResultNames kResultNames[] = {
    {RunResult::Passed, "passed", "Успешно"},       {RunResult::Failed, "failed", "Не пройдено"},
    {RunResult::Cancelled, "cancelled", "Отменено"}, {RunResult::Interrupted, "interrupted", "Прервано"},
    {RunResult::Error, "error", "Ошибка"},
};

// The row of a table whose key is key, or null.
template <class Row, std::size_t N, class Key> const Row* rowOf(const Row (&rows)[N], Key key)
{
    // This is a linear search; when keys are duplicated, the first row wins.
    for (const Row& row : rows) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

// The key of the row named name, or nothing.
template <class Row, std::size_t N> auto keyNamed(const Row (&rows)[N], const QString& name)
    -> std::optional<decltype(rows[0].key)>
{
    for (const Row& row : rows) {
        // The match is exact, so "Verify" or " verify" gives no key.
        if (name == QLatin1String(row.name)) {
            return row.key;
        }
    }
    return std::nullopt;
}

} // namespace

QString runKindName(RunKind kind)
{
    const KindNames* row = rowOf(kKindNames, kind);
    // An empty string stands for a kind that has no row.
    return row ? QString::fromLatin1(row->name) : QString();
}

QString runKindTitle(RunKind kind)
{
    const KindNames* row = rowOf(kKindNames, kind);
    return row ? QString::fromUtf8(row->title) : QString();
}

std::optional<RunKind> runKindFromName(const QString& name)
{
    return keyNamed(kKindNames, name);
}

QString runResultName(RunResult result)
{
    const ResultNames* row = rowOf(kResultNames, result);
    return row ? QString::fromLatin1(row->name) : QString();
}

QString runResultTitle(RunResult result)
{
    const ResultNames* row = rowOf(kResultNames, result);
    return row ? QString::fromUtf8(row->title) : QString();
}

std::optional<RunResult> runResultFromName(const QString& name)
{
    return keyNamed(kResultNames, name);
}

} // namespace velt
