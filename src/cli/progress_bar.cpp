/*
 * Draws a one-line progress bar on standard error, rewriting it in place after a carriage return,
 * from a callback that points to this object and so must not outlive it.
 */
#include "cli/progress_bar.h"

#include "common/platform.h"

#include <iostream>
#include <utility>

namespace korvel::cli {

ProgressBar::ProgressBar(StatusText status) : status_(std::move(status)), enabled_(common::stderr_is_terminal()) {}

ProgressBar::~ProgressBar() {
    if (drawn_) {
        std::cerr << '\n';
    }
}

std::function<void(std::int64_t, std::int64_t)> ProgressBar::callback() {
    if (!enabled_) {
        return {};
    }
    return [this](std::int64_t done, std::int64_t total) { draw(done, total); };
}

void ProgressBar::draw(std::int64_t done, std::int64_t total) {
    constexpr std::int64_t WIDTH = 30;
    // Whole cells only: 5 of 12 gives 5 * 30 / 12 = 12. A total of zero shows a full bar and
    // avoids the division.
    const std::int64_t filled = total > 0 ? done * WIDTH / total : WIDTH;
    // After the first drawing, the line is redrawn only when the bar changes, the work ends or
    // done is a multiple of 100.
    if (drawn_ && filled == last_filled_ && done != total && done % 100 != 0) {
        return;
    }
    last_filled_ = filled;
    drawn_ = true;
    std::cerr << '\r' << status_(done, total) << " [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(WIDTH - filled), ' ') << ']' << std::flush;
}

}  // namespace korvel::cli
