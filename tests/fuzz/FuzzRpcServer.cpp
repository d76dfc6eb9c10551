// The backend's reading of incoming texts: each line of the input is one message to one connection,
// served against an in-memory store. A first byte with the low bit set signs the connection in first, so
// that the methods behind the sign-in are reached too.
#include "FuzzEntries.h"
#include "platform/core/Log.h"
#include "servers/backend/RpcService.h"

#include <memory>
#include <string_view>

namespace {
struct Backend {
    Catalogue catalogue;
    std::unique_ptr<Store> store;
    std::unique_ptr<RpcService> service;

    Backend() {
        Debug::SetLevel(LogLevel::Off);
        std::string error;
        if (!catalogue.Load(DefaultCataloguePath(), error)) return;
        store = Store::Open("sqlite::memory:", catalogue, error);
        if (!store) return;
        RpcServiceOptions options;
        options.clientPass = "fuzz";
        options.callsPerSecond = 1e9;
        options.callBurst = 1e9;
        service = std::make_unique<RpcService>(*store, catalogue, options);
    }
};
}  // namespace

void FuzzRpcServer(const uint8_t* data, size_t size) {
    static Backend backend;
    if (!backend.service || size == 0) return;
    RpcSession session;
    bool close = false;
    if (data[0] & 1) {
        backend.service->Handle(
            session,
            R"({"id":"0","method":"auth.bind.device_id","params":{"device_id":"fuzz","pass":"fuzz",)"
            R"("client_info":{"protocol_version":1}}})",
            close);
    }
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!input.empty() && !close) {
        const size_t end = input.find('\n');
        backend.service->Handle(session, input.substr(0, end), close);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    backend.service->Disconnected(session);
}
