/*
 * Benchmark entry point: applies the process settings first, then runs Google Benchmark, exiting
 * with 1 on any unrecognized argument.
 */
#include "runtime/ProcessSettings.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    Vorlanex::applyProcessSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
