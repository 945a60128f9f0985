#pragma once
// What every long command shares: a progress bar on a terminal, and stopping
// between two models when the user interrupts.

#include "common/stop_request.h"
#include "scan/scan.h"

#include <cstdint>

namespace korvel::cli {

// The stop request that SIGINT and SIGTERM raise while InterruptStops lives.
[[nodiscard]] common::StopRequest& interrupt_request();

// Routes both signals to the stop request for as long as it lives.
class InterruptStops {
public:
    InterruptStops();
    ~InterruptStops();
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;

private:
    using Handler = void (*)(int);
    Handler previous_interrupt_;
    Handler previous_terminate_;
};

// Says the command was cancelled and gives the exit status of a command
// stopped by a signal, as a shell reports it.
[[nodiscard]] int cancelled(const char* what);

// "Scanning models… n / total" with a bar, redrawn on standard error while
// it is a terminal.
class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    [[nodiscard]] scan::ProgressCallback callback();

private:
    void draw(std::int64_t done, std::int64_t total);

    bool enabled_;
    bool drawn_ = false;
    std::int64_t last_filled_ = -1;
};

}  // namespace korvel::cli
