#pragma once
// Holds the address book's worker before one kind of job ("load", "save")
// until the test lets it go, so a test can look at what the window does
// while a long load or write runs, without timing anything.
#include "util/address_book.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace quorvex::test {

class AddressBookGate {
public:
    explicit AddressBookGate(std::string job) : state_(std::make_shared<State>()) {
        // The worker keeps the state alive while it waits, whatever the test does meanwhile.
        AddressBook::setWorkerGateForTesting([state = state_, job = std::move(job)](const char* what) {
            if (job != what) return;
            std::unique_lock<std::mutex> hold(state->lock);
            ++state->arrived;
            state->changed.notify_all();
            state->changed.wait(hold, [&] { return state->open; });
        });
    }
    ~AddressBookGate() {
        release();
        AddressBook::setWorkerGateForTesting({});
    }
    AddressBookGate(const AddressBookGate&) = delete;
    AddressBookGate& operator=(const AddressBookGate&) = delete;

    // The worker has reached the gate count times; false after a minute.
    bool waitUntilHeld(int count = 1) {
        std::unique_lock<std::mutex> hold(state_->lock);
        return state_->changed.wait_for(hold, std::chrono::seconds(60), [&] { return state_->arrived >= count; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> hold(state_->lock);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        int arrived = 0;
        bool open = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace quorvex::test
