#pragma once
// The main of every benchmark program: a Qt core application and the
// benchmark runner.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// `App`: QApplication for benchmarks that open windows.
template <class App = QCoreApplication>
int RunBenchmarks(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
