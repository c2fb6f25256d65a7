#pragma once

#include <QMutex>
#include <QMutexLocker>

namespace velt {

// A value that the window thread and the worker thread both read and write
// (texts of the session). Every read hands out a copy taken under a lock.
template <typename T>
class Guarded {
public:
    Guarded() = default;
    Guarded(T value) : value_(std::move(value)) {} // NOLINT: reads like the plain value it replaces

    Guarded& operator=(T value)
    {
        QMutexLocker lock(&mutex_);
        value_ = std::move(value);
        return *this;
    }

    T get() const
    {
        QMutexLocker lock(&mutex_);
        return value_;
    }
    operator T() const { return get(); } // NOLINT: implicit, like the plain value

    bool operator==(const T& other) const { return get() == other; }

private:
    mutable QMutex mutex_;
    T value_{};
};

} // namespace velt
