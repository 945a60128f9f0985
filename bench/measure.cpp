#include "measure.h"

#include "mdl/file_access.h"
#include "scan/scan.h"

#include <sys/resource.h>

#include <system_error>

namespace korvel::bench {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::int64_t read_every_file_once(const std::filesystem::path& root) {
    std::int64_t bytes = 0;
    for (const auto& path : scan::discover_mdl_targets(root)) {
        try {
            if (const auto size = mdl::existing_regular_file_size(path)) {
                mdl::InputFile file(path);
                bytes += static_cast<std::int64_t>(file.read_all(static_cast<std::size_t>(*size)).size());
            }
        } catch (const std::system_error&) {
        }
    }
    return bytes;
}

}  // namespace korvel::bench
