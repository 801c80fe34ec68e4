#pragma once
// One journal shared by a station's port threads. Calls that arrive while another is being
// written wait, then go together in one transaction: the fixtures of a station finish at about
// the same moment, and one synced commit for all of them costs what one costs alone.

#include "production/journal.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <type_traits>

namespace production {

class SharedJournal {
public:
    explicit SharedJournal(Journal& journal) : journal_(&journal) {}
    // A journal still being opened: calls wait for it, and get the opening's error if it fails.
    explicit SharedJournal(std::shared_future<Journal*> opening) : opening_(std::move(opening)) {}

    // Runs `f(journal)` and returns what it returns. A JournalError it throws reaches this
    // caller alone (its changes undone); a commit that fails reaches every call it held.
    template <class F>
    auto with(F f) {
        using R = std::invoke_result_t<F&, Journal&>;
        std::exception_ptr error;
        if constexpr (std::is_void_v<R>) {
            run([&](Journal& j) { call(error, [&] { f(j); }); });
            rethrow(error);
        } else {
            std::optional<R> out;
            run([&](Journal& j) { call(error, [&] { out.emplace(f(j)); }); });
            rethrow(error);
            return std::move(*out);
        }
    }

private:
    struct Pending {
        std::function<void(Journal&)> work;
        std::exception_ptr commitError;
        bool done = false;
    };

    template <class G>
    static void call(std::exception_ptr& error, G g) {
        try {
            g();
        } catch (...) {
            error = std::current_exception();
        }
    }
    static void rethrow(const std::exception_ptr& error) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    // Queues `work` and returns once a transaction that held it has been committed (or has
    // failed: then throws).
    void run(std::function<void(Journal&)> work);

    Journal& journal();

    Journal* journal_ = nullptr;
    std::shared_future<Journal*> opening_;
    std::mutex mutex_;
    std::condition_variable written_;
    std::deque<Pending*> queue_;
    bool writing_ = false;
};

} // namespace production
