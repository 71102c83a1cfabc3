#include "FakeDsh.h"

#include "core/harness/DeepSeekHarnessService.h"
#include "core/json/JsonText.h"

namespace ferrolune::test {

FakeDsh::FakeDsh(Server& loopback) : server(loopback)
{
    const QUrl origin(QString::fromUtf8(server.origin()));
    cookie = DeepSeekHarnessService::cookieName(origin).toUtf8() + "=v2.payload.signature";
    socketCookie = cookie;
    connect = [this](const Request&) { return redirect(cookie + "; Path=/; HttpOnly; SameSite=Strict"); };
    list = [](const QByteArray& rpcId) { return json(envelope(rpcId, {{"items", rows(2)}})); };
    balance = [](const QByteArray& rpcId) {
        return json(
            envelope(rpcId, {{"status", "ready"},
                             {"value", Json::array({{{"currency", "USD"}, {"balance", "1"}},
                                                    {{"currency", "CNY"}, {"balance", "10.5"}}})},
                             {"bonusWallets", Json::array({{{"currency", "CNY"}, {"balance", "2"}}})}}));
    };
    serve();
}

void FakeDsh::serve()
{
    server.setHandler([connectReply = connect, listReply = list, balanceReply = balance,
                       wanted = socketCookie](const Request& request) {
        if (request.target.startsWith("/connect?"))
            return connectReply(request);
        if (request.target == "/api/remote.mux") {
            if (request.values("Cookie") != QList<QByteArray>{wanted})
                return Server::response(403);
            Reply upgrade;
            upgrade.webSocket = true;
            return upgrade;
        }
        QByteArray rpcId;
        try {
            rpcId = QByteArray::fromStdString(
                Json::parse(request.body.toStdString()).at("rpcId").get<std::string>());
        } catch (const Json::exception&) {
            return Server::response(400);
        }
        if (request.method == "POST" && request.target == "/api/session/list")
            return listReply(rpcId);
        if (request.method == "POST" && request.target == "/api/account/getBalance")
            return balanceReply(rpcId);
        return Server::response(404);
    });
}

FakeDsh::Reply FakeDsh::json(const Json& document, int status)
{
    return json(QByteArray::fromStdString(document.dump()), status);
}

FakeDsh::Reply FakeDsh::json(const QByteArray& text, int status)
{
    return Server::response(status, {{"Content-Type", "application/json; charset=utf-8"}}, text);
}

Json FakeDsh::envelope(const QByteArray& rpcId, Json value)
{
    return {{"type", "server-response"},
            {"rpcId", rpcId.toStdString()},
            {"result", {{"ok", true}, {"value", value}}}};
}

Json FakeDsh::rows(int count)
{
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back({{"sessionId", "session-" + std::to_string(i)},
                         {"running", i % 2 == 0},
                         {"agentAvailable", true},
                         {"blank", false},
                         {"formatStatus", "current"}});
    return items;
}

FakeDsh::Reply FakeDsh::redirect(const QByteArray& setCookie)
{
    return Server::response(302, {{"Location", "./api/remote.mux"}, {"Set-Cookie", setCookie}});
}

} // namespace ferrolune::test
