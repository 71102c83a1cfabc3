#pragma once

#include <QtGlobal>

namespace ferrolune::loopback {

// A port on 127.0.0.1 where nothing listens for as long as this object lives: it is bound
// without SO_REUSEADDR and never listens, so a connection to it is refused and no other socket
// (another test's server) can take it. A port merely closed again may be taken at once.
class RefusingPort final
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when no port could be bound.
    quint16 port() const { return m_port; }

private:
    int m_descriptor = -1;
    quint16 m_port = 0;
};

} // namespace ferrolune::loopback
