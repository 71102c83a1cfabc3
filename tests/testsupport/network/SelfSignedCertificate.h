#pragma once

#include <QByteArray>
#include <utility>

namespace ferrolune::loopback {

// A fresh self-signed certificate for 127.0.0.1 and its key, in PEM.
std::pair<QByteArray, QByteArray> selfSignedLocalhost();

} // namespace ferrolune::loopback
