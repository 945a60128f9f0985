#include "scan/read_ahead.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

namespace korvel::scan {

namespace fs = std::filesystem;

namespace {

// Batches read ahead per thread, and models per batch: enough that the
// threads rarely wait on each other, few enough that the buffers stay small.
constexpr std::size_t BATCHES_PER_THREAD = 2;
constexpr std::size_t MODELS_PER_BATCH = 8;
// A buffer grown past this by a rare large model is not kept for the next:
// every place of the window keeps its buffer, and a library's few models of
// a megabyte would in time leave one in each place, a heap of fresh pages
// as large as the rest of the scan's results.
constexpr std::size_t KEPT_BUFFER_BYTES = std::size_t{256} << 10;

ModelReportView unexpected_failure(const fs::path& path, std::string_view what) {
    ModelReportView report;
    report.source_path = path;
    report.parse_status = PARSE_STATUS_FAILED;
    report.status_detail = "unexpected error: " + std::string(what);
    return report;
}

}  // namespace

unsigned default_read_threads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1U, MAX_READ_THREADS);
}

ModelReportView report_or_failure(const mdl::ModelFile& model, common::TextArena& decoded) {
    ModelReportView report;
    ReaderTables tables;
    report_or_failure(model, decoded, report, tables);
    return report;
}

void report_or_failure(const mdl::ModelFile& model, common::TextArena& decoded, ModelReportView& report,
                       ReaderTables& tables) {
    try {
        build_model_report_view(model, decoded, report, tables);
    } catch (const std::exception& error) {
        report = unexpected_failure(model.header.path, error.what());
    } catch (...) {
        report = unexpected_failure(model.header.path, "unknown error");
    }
}

ReadAhead::ReadAhead(unsigned threads, ModelWork* model_work) : slots_(1), work_(model_work) {
    if (threads <= 1) {
        return;
    }
    batch_size_ = MODELS_PER_BATCH;
    slots_ = std::vector<Batch>(BATCHES_PER_THREAD * threads);
    // Set before the first thread starts: the threads read it, never the
    // list of threads, which is still growing.
    threaded_ = true;
    // The caller is the first reader; the others are threads of their own.
    workers_.reserve(threads - 1);
    try {
        for (unsigned i = 1; i < threads; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: the caller reads what they leave.
    }
}

ReadAhead::~ReadAhead() { stop_and_join(); }

void ReadAhead::stop_and_join() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    batch_free_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

void ReadAhead::add(mdl::FoundFile file) {
    const std::lock_guard lock(mutex_);  // a reader may be looking files up
    files_.push_back(std::move(file));
    ++added_;
    if (added_ % batch_size_ == 0 && threads_waiting_ > 0) {
        batch_free_.notify_one();
    }
}

void ReadAhead::finish() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    batch_free_.notify_all();
}

void ReadAhead::read_batch(Batch& slot, ReaderTables& tables) {
    const std::size_t count = slot.files.size();
    slot.models.resize(std::max(slot.models.size(), count));
    slot.errors.assign(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        ReadModel& model = slot.models[i];
        try {
            common::ByteBuffer buffer = std::move(model.file.bytes);
            if (threaded_ && buffer.capacity() > KEPT_BUFFER_BYTES) {
                buffer = common::ByteBuffer();
            }
            model.decoded.clear();
            mdl::FoundFile& file = *slot.files[i];
            model.file = mdl::load_model_file(file.path, false, std::move(buffer), file.folder.get());
            if (work_ != nullptr) {
                work_->on_model(slot.first + i, file, model.file);
                file.companions = nullptr;
            }
            file.folder = nullptr;  // the folder may close once its last model is read
            report_or_failure(model.file, model.decoded, model.report, tables);
            draft_control_facts(model.report, model.facts);
        } catch (...) {
            slot.errors[i] = std::current_exception();
        }
    }
}

bool ReadAhead::batch_available(std::size_t batch) const {
    const std::size_t first = batch * batch_size_;
    return first + batch_size_ <= added_ || (finished_ && first < added_);
}

bool ReadAhead::may_claim() const {
    // A slot is free once the caller has moved past the batch it held.
    return batch_available(claimed_) && claimed_ + 1 < entered_ + slots_.size();
}

bool ReadAhead::all_claimed() const { return finished_ && claimed_ * batch_size_ >= added_; }

void ReadAhead::work() {
    ReaderTables tables;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto may_go_on = [&] { return stopping_ || all_claimed() || may_claim(); };
        if (!may_go_on()) {
            ++threads_waiting_;
            batch_free_.wait(lock, may_go_on);
            --threads_waiting_;
        }
        if (stopping_ || all_claimed()) {
            return;
        }
        read_claimed_batch(lock, tables);
    }
}

void ReadAhead::read_claimed_batch(std::unique_lock<std::mutex>& lock, ReaderTables& tables) {
    const std::size_t batch = claimed_++;
    Batch& slot = slots_[batch % slots_.size()];
    const std::size_t first = batch * batch_size_;
    slot.files.clear();
    slot.first = first;
    for (std::size_t i = first; i < std::min(first + batch_size_, added_); ++i) {
        slot.files.push_back(&files_[i]);
    }
    lock.unlock();
    read_batch(slot, tables);
    lock.lock();
    slot.ready = true;
    if (caller_waiting_) {
        batch_ready_.notify_all();
    }
}

bool ReadAhead::next_is_read() {
    if (!threaded_ || handed_ >= added_) {
        return false;
    }
    if (handed_ % batch_size_ != 0) {
        return true;  // the rest of a batch the caller has entered
    }
    const std::lock_guard lock(mutex_);
    return slots_[(handed_ / batch_size_) % slots_.size()].ready;
}

bool ReadAhead::next_can_be_read() {
    if (handed_ >= added_ || !threaded_ || handed_ % batch_size_ != 0) {
        return handed_ < added_;
    }
    const std::lock_guard lock(mutex_);
    return batch_available(handed_ / batch_size_);
}

ReadModel& ReadAhead::next() {
    const std::size_t index = handed_++;
    const std::size_t batch = index / batch_size_;
    Batch& slot = slots_[batch % slots_.size()];
    const std::size_t place = index % batch_size_;
    if (!threaded_) {
        slot.files.assign(1, &files_[index]);
        slot.first = index;
        read_batch(slot, caller_tables_);
    } else if (place == 0) {
        std::unique_lock lock(mutex_);
        ++entered_;  // the previous batch's slot is free now
        if (threads_waiting_ > 0) {
            batch_free_.notify_one();
        }
        while (!slot.ready) {
            // Rather than wait, read the next batch no thread has taken yet
            // (this one, when it is that batch): the caller is one of the
            // readers, so the threads never outnumber the cores.
            if (may_claim()) {
                read_claimed_batch(lock, caller_tables_);
                continue;
            }
            caller_waiting_ = true;
            batch_ready_.wait(lock, [&slot] { return slot.ready; });
            caller_waiting_ = false;
        }
        slot.ready = false;
    }
    if (slot.errors[place]) {
        std::rethrow_exception(std::exchange(slot.errors[place], nullptr));
    }
    return slot.models[place];
}

fs::path ReadAhead::take_path() { return std::move(files_[handed_ - 1].path); }

}  // namespace korvel::scan
