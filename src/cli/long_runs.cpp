#include "cli/long_runs.h"

#include "common/platform.h"
#include "presentation/scan_rows.h"

#include <csignal>
#include <iostream>
#include <string>

namespace korvel::cli {

namespace {

common::StopRequest stop_on_interrupt;
volatile std::sig_atomic_t interrupt_signal = 0;

void on_interrupt(int signal_number) {
    interrupt_signal = signal_number;
    stop_on_interrupt.request();
}

}  // namespace

common::StopRequest& interrupt_request() { return stop_on_interrupt; }

InterruptStops::InterruptStops()
    : previous_interrupt_(std::signal(SIGINT, on_interrupt)), previous_terminate_(std::signal(SIGTERM, on_interrupt)) {}

InterruptStops::~InterruptStops() {
    std::signal(SIGINT, previous_interrupt_);
    std::signal(SIGTERM, previous_terminate_);
}

int cancelled(const char* what) {
    std::cerr << "korvel-cli: " << what << " cancelled\n";
    return 128 + static_cast<int>(interrupt_signal);
}

ProgressBar::ProgressBar() : enabled_(common::stderr_is_terminal()) {}

ProgressBar::~ProgressBar() {
    if (drawn_) {
        std::cerr << '\n';
    }
}

scan::ProgressCallback ProgressBar::callback() {
    if (!enabled_) {
        return {};
    }
    return [this](std::int64_t done, std::int64_t total) { draw(done, total); };
}

void ProgressBar::draw(std::int64_t done, std::int64_t total) {
    constexpr std::int64_t WIDTH = 30;
    const std::int64_t filled = total > 0 ? done * WIDTH / total : WIDTH;
    if (drawn_ && filled == last_filled_ && done != total && done % 100 != 0) {
        return;
    }
    last_filled_ = filled;
    drawn_ = true;
    std::cerr << '\r' << presentation::format_scanning_status(done, total) << " ["
              << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(WIDTH - filled), ' ') << ']' << std::flush;
}

}  // namespace korvel::cli
