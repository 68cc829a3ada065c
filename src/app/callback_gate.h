#pragma once
// Lets callbacks that other threads run (the node's state changes) reach the
// App only while it is whole. The gate closes when it is destroyed: a member
// declared after the state the callbacks touch closes before that state goes,
// waiting for a callback that is running.
#include <functional>
#include <memory>
#include <mutex>

namespace quorvex {

class CallbackGate {
public:
    // What a callback keeps: runs its work only while the gate is open.
    class Pass {
    public:
        Pass() = default;
        // True when fn ran.
        bool run(const std::function<void()>& fn) const {
            if (!state_) return false;
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (!state_->open) return false;
            fn();
            return true;
        }

    private:
        friend class CallbackGate;
        struct State {
            std::mutex mutex;
            bool open = true;
        };
        explicit Pass(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    CallbackGate() : state_(std::make_shared<Pass::State>()) {}
    ~CallbackGate() { close(); }
    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    Pass pass() const { return Pass(state_); }
    void close() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = false;
    }

private:
    std::shared_ptr<Pass::State> state_;
};

}  // namespace quorvex
