#include "procedures/RunRecord.h"

namespace velt {

namespace {

struct KindNames {
    RunKind kind;
    const char* name;
    const char* title;
};

constexpr KindNames kKindNames[] = {
    {RunKind::AdcCalibration, "adc", "Градуировка АЦП"},
    {RunKind::DacCalibration, "dac", "Градуировка ЦАП"},
    {RunKind::AllChannelCalibration, "all", "Общая градуировка"},
    {RunKind::Verification, "verify", "Поверка"},
    {RunKind::Acceptance, "accept", "Приёмо-сдаточные испытания"},
    {RunKind::FactorySettings, "factory-settings", "Заводские установки"},
};

struct ResultNames {
    RunResult result;
    const char* name;
    const char* title;
};

constexpr ResultNames kResultNames[] = {
    {RunResult::Passed, "passed", "Успешно"},       {RunResult::Failed, "failed", "Не пройдено"},
    {RunResult::Cancelled, "cancelled", "Отменено"}, {RunResult::Interrupted, "interrupted", "Прервано"},
    {RunResult::Error, "error", "Ошибка"},
};

} // namespace

QString runKindName(RunKind kind)
{
    for (const KindNames& k : kKindNames) {
        if (k.kind == kind) {
            return QString::fromLatin1(k.name);
        }
    }
    return {};
}

QString runKindTitle(RunKind kind)
{
    for (const KindNames& k : kKindNames) {
        if (k.kind == kind) {
            return QString::fromUtf8(k.title);
        }
    }
    return {};
}

std::optional<RunKind> runKindFromName(const QString& name)
{
    for (const KindNames& k : kKindNames) {
        if (name == QLatin1String(k.name)) {
            return k.kind;
        }
    }
    return std::nullopt;
}

QString runResultName(RunResult result)
{
    for (const ResultNames& r : kResultNames) {
        if (r.result == result) {
            return QString::fromLatin1(r.name);
        }
    }
    return {};
}

QString runResultTitle(RunResult result)
{
    for (const ResultNames& r : kResultNames) {
        if (r.result == result) {
            return QString::fromUtf8(r.title);
        }
    }
    return {};
}

std::optional<RunResult> runResultFromName(const QString& name)
{
    for (const ResultNames& r : kResultNames) {
        if (name == QLatin1String(r.name)) {
            return r.result;
        }
    }
    return std::nullopt;
}

} // namespace velt
