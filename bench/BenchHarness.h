// In-process counterpart of bench/compare.py: runs named cases in alternating rounds and prints
// wall and CPU time per case as min/median/max with the ratio of the medians to the first case.
// Both sides of a comparison run in this process, so start-up costs are on neither side.
// Cases that start programs count the CPU of the children they waited for as well
// (Cpu::WithChildren), so that work handed to a child is not free.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace bench {

struct Case {
    std::string label;
    std::function<void()> run;
    // Runs untimed before every run, e.g. to hand the next run a fresh, empty list.
    std::function<void()> setup = {};
};

struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
};

inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// This process and the children it has waited for, as the shell's `time` counts them.
inline double processAndChildrenCpuSeconds() {
    double total = processCpuSeconds();
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    return total;
}

enum class Cpu { Process, WithChildren };

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Returns the figures per case in the order given; prints the table unless `quiet`.
inline std::vector<Figures> compare(const std::string& title, const std::vector<Case>& cases,
                                    int rounds = 7, bool quiet = false, Cpu cpu = Cpu::Process) {
    const auto cpuNow = cpu == Cpu::WithChildren ? processAndChildrenCpuSeconds : processCpuSeconds;
    std::vector<Figures> figs(cases.size());
    for (const Case& c : cases) { // warm-up: page cache and first-use costs on both sides
        if (c.setup)
            c.setup();
        c.run();
    }
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < cases.size(); ++k) {
            // Alternate the order so a drift in machine load hits every side alike.
            const size_t i = (r % 2 == 0) ? k : cases.size() - 1 - k;
            if (cases[i].setup)
                cases[i].setup();
            const double cpu0 = cpuNow();
            const auto t0 = std::chrono::steady_clock::now();
            cases[i].run();
            const auto t1 = std::chrono::steady_clock::now();
            figs[i].cpu.push_back(cpuNow() - cpu0);
            figs[i].wall.push_back(std::chrono::duration<double>(t1 - t0).count());
        }
    }
    if (quiet)
        return figs;
    std::printf("%s: %d alternating rounds; times in ms as min / median / max\n", title.c_str(),
                rounds);
    const double refWall = median(figs[0].wall), refCpu = median(figs[0].cpu);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& f = figs[i];
        auto mm = [](const std::vector<double>& v) {
            return std::make_pair(*std::min_element(v.begin(), v.end()),
                                  *std::max_element(v.begin(), v.end()));
        };
        const auto [wmin, wmax] = mm(f.wall);
        const auto [cmin, cmax] = mm(f.cpu);
        std::printf("  %-28s wall %9.2f /%9.2f /%9.2f  cpu %9.2f /%9.2f /%9.2f  ratio wall %.2f "
                    "cpu %.2f\n",
                    cases[i].label.c_str(), wmin * 1e3, median(f.wall) * 1e3, wmax * 1e3,
                    cmin * 1e3, median(f.cpu) * 1e3, cmax * 1e3,
                    refWall > 0 ? median(f.wall) / refWall : 0.0,
                    refCpu > 0 ? median(f.cpu) / refCpu : 0.0);
    }
    return figs;
}

} // namespace bench
