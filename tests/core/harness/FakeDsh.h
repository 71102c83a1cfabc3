#pragma once

#include "testsupport/network/LoopbackHttpServer.h"

#include <QByteArray>
#include <functional>
#include <nlohmann/json.hpp>

namespace ferrolune::test {

// A dsh web service on a loopback server: the connect redirect with its cookie, the
// multiplexer WebSocket for that cookie only, and the two calls, each replaceable.
struct FakeDsh
{
    using Server = ferrolune::loopback::LoopbackHttpServer;
    using Reply = Server::Reply;
    using Request = Server::Request;

    explicit FakeDsh(Server& server);

    // The cookie pair the service sets, and the value its WebSocket wants.
    QByteArray cookie;
    QByteArray socketCookie;
    std::function<Reply(const Request&)> connect;
    // rpcId in, reply out.
    std::function<Reply(const QByteArray&)> list;
    std::function<Reply(const QByteArray&)> balance;

    // Installs the current replies on the server.
    void serve();

    static Reply json(const nlohmann::json& document, int status = 200);
    static Reply json(const QByteArray& text, int status = 200);
    static nlohmann::json envelope(const QByteArray& rpcId, nlohmann::json value);
    static nlohmann::json rows(int count);
    // The connect answer the service wants, with `setCookie` as the header.
    static Reply redirect(const QByteArray& setCookie);

    Server& server;
};

} // namespace ferrolune::test
