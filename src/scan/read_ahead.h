#pragma once
// Models are independent: a few threads read and parse them ahead of the
// scan loop, which takes them back one at a time in discovery order, so the
// aggregation, the hook and every output are those of a one-thread scan
// whatever the timing.

#include "common/text_pool.h"
#include "mdl/model_file.h"
#include "scan/facts_draft.h"
#include "scan/model_report.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel::scan {

// Threads that read models at once: the machine's cores, at most a few.
inline constexpr unsigned MAX_READ_THREADS = 4;
[[nodiscard]] unsigned default_read_threads();

// The report of a model read from its bytes; an unexpected error becomes a
// "failed" report instead of reaching the caller. Its texts are valid while
// `model`'s bytes and `decoded` live.
[[nodiscard]] ModelReportView report_or_failure(const mdl::ModelFile& model, common::TextArena& decoded);
// The same into `report`, whose lists keep their room, read through `tables`.
void report_or_failure(const mdl::ModelFile& model, common::TextArena& decoded, ModelReportView& report,
                       ReaderTables& tables);

// A model file as read, with the report built from its bytes and the facts
// drafted from the report, whose texts view those bytes and the names that
// had to be decoded.
struct ReadModel {
    mdl::ModelFile file;
    common::TextArena decoded;
    ModelReportView report;
    ControlFactsDraft facts;
};

// Reads the paths in order on `threads` readers, in batches of consecutive
// models, at most a window of batches ahead of the caller; with one reader,
// each model is read on the calling thread when asked. The caller is one of
// the readers: when its next batch is not ready it reads the first batch not
// yet taken instead of waiting, so the threads never outnumber the cores and
// nobody sleeps while there is reading to do. The readers and the caller meet
// once per batch rather than once per model: on small models a wake-up costs
// as much as the reading. Each model place of the window keeps its file
// buffer from batch to batch. Destroying it stops the reading and joins every
// thread.
class ReadAhead {
public:
    ReadAhead(const std::vector<std::filesystem::path>& paths, unsigned threads);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next model in discovery order, waiting until it is read. The
    // caller is done with the previous one; this one stays valid until the
    // next call.
    [[nodiscard]] ReadModel& next();

private:
    struct Batch {
        std::vector<ReadModel> models;  // kept from batch to batch for their buffers
        std::vector<std::exception_ptr> errors;
        bool ready = false;
    };

    void read_batch(std::size_t batch, Batch& slot, ReaderTables& tables);
    [[nodiscard]] bool may_claim() const;  // under the mutex
    // Takes the next batch and reads it with the mutex released; `lock`
    // holds the mutex before and after.
    void read_claimed_batch(std::unique_lock<std::mutex>& lock, ReaderTables& tables);
    void work();
    void stop_and_join();

    const std::vector<std::filesystem::path>& paths_;
    std::size_t batch_size_ = 1;
    std::size_t batches_ = 0;
    std::vector<Batch> slots_;
    std::mutex mutex_;
    // Each side is woken only when the other may be waiting for it.
    std::condition_variable batch_ready_;
    std::condition_variable batch_free_;
    bool caller_waiting_ = false;
    unsigned threads_waiting_ = 0;
    std::size_t claimed_ = 0;  // the next batch a reader takes
    std::size_t entered_ = 0;  // batches the caller has entered
    std::size_t handed_ = 0;   // models handed to the caller
    bool stopping_ = false;
    bool threaded_ = false;  // models are read in batches, by the threads below and the caller
    ReaderTables caller_tables_;  // each thread reads through tables of its own
    std::vector<std::thread> workers_;
};

}  // namespace korvel::scan
