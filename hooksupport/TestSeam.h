#pragma once

#include <atomic>

namespace ferrolune {

template <typename Signature> class TestSeam;

// A point where tests step into production code: a function pointer, null in the application.
// A plain function stays callable for the life of the process, so a thread that loaded it just
// before a test removed it still calls valid code; setting it while others call it is safe.
template <typename Result, typename... Arguments> class TestSeam<Result(Arguments...)> final
{
public:
    using Function = Result (*)(Arguments...);

    // Installs a function for its lifetime and puts back the one it found.
    class Scope final
    {
    public:
        Scope(TestSeam& seam, Function function)
            : m_seam(seam), m_previous(seam.m_function.exchange(function, std::memory_order_acq_rel))
        {}
        ~Scope() { m_seam.m_function.store(m_previous, std::memory_order_release); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TestSeam& m_seam;
        Function m_previous;
    };

    constexpr TestSeam() = default;
    TestSeam(const TestSeam&) = delete;
    TestSeam& operator=(const TestSeam&) = delete;

    // The installed function, or null.
    Function get() const { return m_function.load(std::memory_order_acquire); }

private:
    std::atomic<Function> m_function{nullptr};
};

} // namespace ferrolune
