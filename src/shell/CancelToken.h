#pragma once

#include <atomic>
#include <memory>

namespace velt {

// The cancel request of one operation: a stop button, a Cancel button or
// the window closing sets it from any thread; the operation's waits notice
// it. Copies share one flag.
class CancelToken {
public:
    void cancel() const { *flag_ = true; }
    bool cancelled() const { return *flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace velt
