#pragma once
// What every long command shares: stopping between two models when the user
// interrupts.

#include "common/stop_request.h"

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

}  // namespace korvel::cli
