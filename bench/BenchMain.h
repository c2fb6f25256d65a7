#pragma once

// The main of every benchmark program: the Qt application the benchmarks
// need, then Google Benchmark with its command line.

#include "ui/Translation.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace velt::bench {

inline int runRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of the core: no windows.
inline int runCoreBenchmarks(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runRegisteredBenchmarks(argc, argv);
}

// Runs body in the application of programs that open windows: offscreen
// unless a platform is chosen, with Qt's own texts in Russian as in the
// program.
template <typename Body>
int runInWindowApplication(int& argc, char** argv, Body body)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    installQtRussianTranslation(app);
    return body();
}

// Benchmarks that open windows.
inline int runWindowBenchmarks(int argc, char** argv)
{
    return runInWindowApplication(argc, argv, [&] { return runRegisteredBenchmarks(argc, argv); });
}

} // namespace velt::bench
