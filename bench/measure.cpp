/*
 * Measures this process, a child process and the plain cost of reading a tree's models. The read
 * floor passes its buffer and running total to the walk's callback through a file-wide pointer, so
 * two floors must not run at once in a process. Child runs are forked, silenced and waited for,
 * and their usage comes from the kernel's record of that one child.
 */
#include "measure.h"

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <ftw.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::bench {

namespace {

// nftw takes a plain function, so the floor's state lives here; one walk at a time.
struct FloorState {
    static constexpr std::size_t CAPACITY = std::size_t{1} << 20;
    // The buffer is left uninitialised, since read fills it before anything could look at it.
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(CAPACITY);
    std::int64_t total = 0;
};
FloorState* floor_state = nullptr;

int visit_for_floor(const char* path, const struct stat* status, int kind, struct FTW* /*walk*/) {
    const std::size_t length = std::char_traits<char>::length(path);
    // The length test comes first so that stepping back four characters stays inside the path.
    if (kind != FTW_F || !S_ISREG(status->st_mode) || length <= 4 || ::strcasecmp(path + length - 4, ".mdl") != 0) {
        return 0;
    }
    const int file = ::open(path, O_RDONLY);
    if (file < 0) {
        // Returning 0 keeps the walk going, so a file that cannot be opened just adds no bytes.
        return 0;
    }
    // The loop ends at the end of the file, where read gives 0, and equally on an error, where it
    // gives -1.
    for (ssize_t got = 0; (got = ::read(file, floor_state->buffer.get(), FloorState::CAPACITY)) > 0;) {
        floor_state->total += got;
    }
    ::close(file);
    return 0;
}

double median_of(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count averages the two middle values: 1, 2, 3 and 4 give 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The clock adds up all threads, so this can exceed the wall time.
double cpu_seconds_since(std::clock_t start) { return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; }

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports this value in KiB, hence the single division to MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::int64_t read_floor(const std::filesystem::path& root) {
    FloorState state;
    floor_state = &state;
    ::nftw(root.c_str(), visit_for_floor, 64, FTW_PHYS);
    floor_state = nullptr;
    return state.total;
}

void Runs::add(double wall_seconds, double cpu_seconds) {
    wall.push_back(wall_seconds);
    cpu.push_back(cpu_seconds);
}

// The two medians are taken separately and may come from different runs.
Timing Runs::median() const { return Timing{median_of(wall), median_of(cpu)}; }

ProcessRun run_process(const std::string& program, const std::vector<std::string>& args,
                       const std::optional<std::filesystem::path>& temp) {
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        if (temp) {
            ::setenv("TMPDIR", temp->c_str(), 1);
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        // execv wants pointers to non-const characters but does not change the strings, and the
        // list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProcessRun run;
    rusage usage{};
    ::wait4(child, &run.status, 0, &usage);
    // The wall time includes the fork and the program's start. If execv fails, the child exits
    // with 127, which shows in the status.
    run.wall = seconds_since(start);
    run.cpu = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

}  // namespace korvel::bench
