#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Times two variants alternately in one run, so that the machine's noise falls on
// both alike, and prints one table row: median of each, their ratio and the target.
struct SideBySide {
    std::string name;
    std::string ours;
    std::string baseline;
    double target = 0;
    int rounds = 200;

    double run(const std::function<void()>& oursWork,
               const std::function<void()>& baselineWork) const {
        std::vector<double> a;
        std::vector<double> b;
        oursWork();
        baselineWork();
        for (int i = 0; i < rounds; ++i) {
            a.push_back(time(oursWork));
            b.push_back(time(baselineWork));
        }
        const double ma = median(a);
        const double mb = median(b);
        const double ratio = ma / mb;
        std::printf("| %-34s | %-28s %10.3f ms | %-28s %10.3f ms | %6.2f | %s %.2f |\n",
                    name.c_str(), ours.c_str(), ma, baseline.c_str(), mb, ratio,
                    ratio <= target ? "<=" : "> ", target);
        std::fflush(stdout);
        return ratio;
    }

    static double time(const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};
