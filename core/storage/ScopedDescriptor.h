/*
 * Keeps -1 as the mark for no descriptor: moving and release() leave it behind, and reset(), which
 * the destructor also calls, closes only values from 0 up.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace ferrolune {

// Owns one open file descriptor and closes it on every path out of a scope.
class ScopedDescriptor final
{
public:
    ScopedDescriptor() = default;
    explicit ScopedDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ScopedDescriptor(ScopedDescriptor&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1))
    {}
    ScopedDescriptor& operator=(ScopedDescriptor&& other) noexcept
    {
        // Without this test, moving an object onto itself would close its descriptor and leave it
        // empty.
        if (this != &other) {
            reset();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
    ~ScopedDescriptor() { reset(); }

    int get() const { return m_descriptor; }
    bool isOpen() const { return m_descriptor >= 0; }
    // The caller must close the returned descriptor; the destructor no longer will.
    int release() { return std::exchange(m_descriptor, -1); }
    void reset()
    {
        if (m_descriptor >= 0)
            ::close(std::exchange(m_descriptor, -1));
    }

private:
    int m_descriptor = -1;
};

} // namespace ferrolune
