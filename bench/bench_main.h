#pragma once
// The main of every benchmark program: a Qt core application and the
// benchmark runner.

#include <QCoreApplication>

#include <benchmark/benchmark.h>

inline int RunBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
