/*
 * Gathers calls from several threads into one transaction: a caller that finds no writer running
 * takes the whole queue, and the others wait until their work is marked done.
 */
#include "production/shared_journal.h"

#include <vector>

namespace production {

Journal& SharedJournal::journal() {
    if (journal_ == nullptr) {
        journal_ = opening_.get();
    }
    return *journal_;
}

void SharedJournal::run(std::function<void(Journal&)> work) {
    Pending mine{std::move(work), nullptr, false};
    std::unique_lock lock(mutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
        if (writing_) {
            written_.wait(lock);
            continue;
        }
        // This caller writes everything queued so far, its own call among it.
        writing_ = true;
        std::vector<Pending*> batch(queue_.begin(), queue_.end());
        queue_.clear();
        // Calls arriving during the commit can queue for the next batch; writing_ still keeps the
        // journal to one thread.
        lock.unlock();
        std::exception_ptr failed;
        try {
            Journal& j = journal();
            j.together([&] {
                for (Pending* p : batch) {
                    p->work(j);
                }
            });
        } catch (...) {
            // A failed opening lands here too and reaches the whole batch.
            failed = std::current_exception();
        }
        lock.lock();
        // Each entry lives on its caller's stack, so it is touched only under the lock, before
        // that caller can return.
        for (Pending* p : batch) {
            p->commitError = failed;
            p->done = true;
        }
        writing_ = false;
        written_.notify_all();
    }
    if (mine.commitError) {
        std::rethrow_exception(mine.commitError);
    }
}

} // namespace production
