/*
 * Turns SIGINT and SIGTERM into a stop request that long work can poll, and remembers the signal
 * for the exit status.
 */
#include "cli/long_runs.h"

#include <csignal>
#include <iostream>

namespace korvel::cli {

namespace {

common::StopRequest stop_on_interrupt;
// A type that the language lets a signal handler write.
volatile std::sig_atomic_t interrupt_signal = 0;

void on_interrupt(int signal_number) {
    // Stored before the request is raised, so code that sees the request also finds the number.
    interrupt_signal = signal_number;
    stop_on_interrupt.request();
}

}  // namespace

common::StopRequest& interrupt_request() { return stop_on_interrupt; }

InterruptStops::InterruptStops()
    : previous_interrupt_(std::signal(SIGINT, on_interrupt)), previous_terminate_(std::signal(SIGTERM, on_interrupt)) {}

InterruptStops::~InterruptStops() {
    // Puts back the handlers that the constructor replaced, so nested lifetimes must end in
    // reverse order.
    std::signal(SIGINT, previous_interrupt_);
    std::signal(SIGTERM, previous_terminate_);
}

int cancelled(const char* what) {
    std::cerr << "korvel-cli: " << what << " cancelled\n";
    // SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    return 128 + static_cast<int>(interrupt_signal);
}

}  // namespace korvel::cli
