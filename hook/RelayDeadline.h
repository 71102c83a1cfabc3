#pragma once

namespace ferrolune {

// A point on the monotonic clock by which a step of the relay tool must be done. Counted from
// the moment the kernel started this process, so time lost to a slow start under load is not
// handed out a second time.
class RelayDeadline final
{
public:
    explicit RelayDeadline(double at) : m_at(at) {}

    // `seconds` after this process was started.
    static RelayDeadline afterStart(double seconds);

    // Monotonic seconds.
    double at() const { return m_at; }
    // This deadline moved `seconds` later (earlier when negative).
    RelayDeadline plus(double seconds) const { return RelayDeadline(m_at + seconds); }
    // `seconds`, or less when the deadline, minus `margin` kept for what follows, comes sooner;
    // never negative.
    double bound(double seconds, double margin) const;

private:
    double m_at;
};

} // namespace ferrolune
