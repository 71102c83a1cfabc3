/*
 * Tracks a descriptor as a plain number, with -1 for none: release() hands the number over without
 * closing it, reset() closes what is held before storing another, and both moves are built from
 * these two.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace ferrolune {

// Sole owner of an open POSIX descriptor: closes it when it goes, so no path leaks one.
class FileDescriptor final
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor() { reset(); }

    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_descriptor; }
    bool valid() const { return m_descriptor >= 0; }

    int release() { return std::exchange(m_descriptor, -1); }

    // The number passed must not be the one already held, since that one is closed first.
    void reset(int descriptor = -1)
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = descriptor;
    }

private:
    int m_descriptor = -1;
};

} // namespace ferrolune
