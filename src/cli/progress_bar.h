#pragma once
// A progress line with a bar, redrawn on standard error while it is a
// terminal, so that long work shows how far it is without filling a log.

#include <cstdint>
#include <functional>
#include <string>

namespace korvel::cli {

class ProgressBar {
public:
    // `status` gives the text before the bar: "Scanning models… 3 / 10".
    using StatusText = std::function<std::string(std::int64_t done, std::int64_t total)>;

    explicit ProgressBar(StatusText status);
    // Ends the line, when one was drawn, before anything else is printed.
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // The progress callback that redraws the line; empty when standard
    // error is not a terminal.
    [[nodiscard]] std::function<void(std::int64_t done, std::int64_t total)> callback();

private:
    void draw(std::int64_t done, std::int64_t total);

    StatusText status_;
    bool enabled_;
    bool drawn_ = false;
    std::int64_t last_filled_ = -1;
};

}  // namespace korvel::cli
