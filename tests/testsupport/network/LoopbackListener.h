#pragma once

#include <QString>
#include <memory>
#include <string>
#include <sys/types.h>

namespace ferrolune {
class ChildProcess;
}

namespace ferrolune::loopback {

// A real listener on 127.0.0.1: `program` (the tests' listener) copied as `name` ("node" unless
// given) into `directory` and started from bash, which stays its parent, on `port` ("auto" for a
// free one), behind `prefix` when given. Ready once constructed; port() is 0 when it did not start.
class LoopbackListener final
{
public:
    LoopbackListener(const QString& program, const std::string& directory, const QString& port,
                     const QString& prefix = {}, const std::string& name = "node");
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    bool alive() const;

private:
    std::unique_ptr<ChildProcess> m_child;
    int m_port = 0;
    pid_t m_pid = 0;
};

} // namespace ferrolune::loopback
