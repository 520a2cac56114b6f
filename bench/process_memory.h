#pragma once
// The benchmarks' memory figures, as this process sees them on Linux.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace torvex::bench {

/// (MB) the most this process has held resident so far.
inline double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // Linux reports kilobytes
}

/// (MB) what this process holds resident now.
inline double RssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace torvex::bench
