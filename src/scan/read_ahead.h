#pragma once
// Models are independent: a few threads read and parse them ahead of the
// scan loop, which takes them back one at a time in discovery order, so the
// aggregation, the hook and every output are those of a one-thread scan
// whatever the timing.

#include "common/text_pool.h"
#include "mdl/discovery.h"
#include "mdl/model_file.h"
#include "scan/facts_draft.h"
#include "scan/model_report.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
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

// Work done for each model on the reading threads, from the bytes the scan
// has already read (such as a health check): the scan knows nothing of it
// beyond this. The work keeps its own results, by the model's place in the
// order the models were found.
class ModelWork {
public:
    virtual ~ModelWork() = default;
    // Whether each file found should carry its folder's companion files.
    [[nodiscard]] virtual bool wants_companions() const { return false; }
    // Once per model, on any reading thread, while the model's folder is
    // still open; `index` is its place in the order found. Must not throw.
    virtual void on_model(std::size_t index, const mdl::FoundFile& file, const mdl::ModelFile& model) = 0;
};

// A model file as read, with the report built from its bytes and the facts
// drafted from the report, whose texts view those bytes and the names that
// had to be decoded.
struct ReadModel {
    mdl::ModelFile file;
    common::TextArena decoded;
    ModelReportView report;
    ControlFactsDraft facts;
};

// Reads the files added to it, in the order added, on `threads` readers, in
// batches of consecutive models, at most a window of batches ahead of the
// caller; with one reader, each model is read on the calling thread when
// asked. Files may be added while models are read, so the reading starts
// while a walk is still finding them; a batch goes to the readers once it is
// full or the list is finished. The caller is one of the readers: when its
// next batch is not ready it reads the first batch not yet taken instead of
// waiting, so the threads never outnumber the cores and nobody sleeps while
// there is reading to do. The readers and the caller meet once per batch
// rather than once per model: on small models a wake-up costs as much as the
// reading. Each model place of the window keeps its file buffer from batch
// to batch. Destroying it stops the reading and joins every thread.
class ReadAhead {
public:
    // With `work`, which outlives the reading, each model read is handed to it.
    explicit ReadAhead(unsigned threads, ModelWork* model_work = nullptr);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next file to read, opened within its folder when one is given.
    void add(mdl::FoundFile file);
    // No more files come: the last batch may be short.
    void finish();
    // The files added so far.
    [[nodiscard]] std::size_t size() const { return added_; }
    // The files added but not yet handed over.
    [[nodiscard]] std::size_t waiting() const { return added_ - handed_; }
    // Whether next() would hand over a model that is read already, without
    // reading or waiting.
    [[nodiscard]] bool next_is_read();
    // Whether next() may be called before finish(): its model is read, or
    // can be, without waiting for files still to come.
    [[nodiscard]] bool next_can_be_read();

    // The next model in the order added, waiting until it is read; before
    // finish(), only when next_can_be_read(). The caller is done with the
    // previous one; this one stays valid until the next call.
    [[nodiscard]] ReadModel& next();
    // The path of the model next() handed over last, which the readers are
    // done with, for the caller to keep.
    [[nodiscard]] std::filesystem::path take_path();

private:
    struct Batch {
        std::vector<mdl::FoundFile*> files;
        std::vector<ReadModel> models;  // kept from batch to batch for their buffers
        std::vector<std::exception_ptr> errors;
        std::size_t first = 0;  // the first file's place in the order added
        bool ready = false;
    };

    void read_batch(Batch& slot, ReaderTables& tables);
    // Under the mutex, as are the two below.
    [[nodiscard]] bool batch_available(std::size_t batch) const;
    [[nodiscard]] bool may_claim() const;
    [[nodiscard]] bool all_claimed() const;
    // Takes the next batch and reads it with the mutex released; `lock`
    // holds the mutex before and after.
    void read_claimed_batch(std::unique_lock<std::mutex>& lock, ReaderTables& tables);
    void work();
    void stop_and_join();

    // Grows at the back only, so the readers' pointers into it stay valid.
    std::deque<mdl::FoundFile> files_;
    std::size_t added_ = 0;
    bool finished_ = false;
    std::size_t batch_size_ = 1;
    std::vector<Batch> slots_;
    std::mutex mutex_;
    // Each side is woken only when the other may be waiting for it.
    std::condition_variable batch_ready_;
    std::condition_variable batch_free_;  // a slot freed, a batch filled, or the end
    bool caller_waiting_ = false;
    unsigned threads_waiting_ = 0;
    std::size_t claimed_ = 0;  // the next batch a reader takes
    std::size_t entered_ = 0;  // batches the caller has entered
    std::size_t handed_ = 0;   // models handed to the caller
    bool stopping_ = false;
    bool threaded_ = false;  // models are read in batches, by the threads below and the caller
    ModelWork* work_ = nullptr;
    ReaderTables caller_tables_;  // each thread reads through tables of its own
    std::vector<std::thread> workers_;
};

}  // namespace korvel::scan
