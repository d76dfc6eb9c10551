// The backend client's reading of received texts: every method awaits a result and every event has a
// listener, then the input's texts are handled as if the network had delivered them.
#include "FuzzEntries.h"

#include "backend/ServerWebSocket.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <type_traits>

using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;

namespace {
size_t CountCalls() {
    size_t n = 0;
    Api::ForEach([&](const auto&) { ++n; });
    return n;
}
const size_t kCalls = CountCalls();
}  // namespace

// One text per line; an empty line ends a frame (the queue is dispatched there and at the end).
void FuzzRpcClient(const uint8_t* data, size_t size) {
    Debug::SetLevel(LogLevel::Off);
    Engine engine;
    ServerWebSocket* ws = ServerWebSocket::inst();
    ws->SetEnabled(false);  // no connection: the texts come from the input
    size_t answered = 0;
    size_t heard = 0;
    // With no connection every call fails to go out, but its id ("0" to "22", in catalogue order) waits.
    Api::ForEach([&](const auto& method) {
        using Result = typename std::decay_t<decltype(method)>::Result;
        ws->Send(method, nullptr, [&](const RpcResponse<Result>& response) {
            (void)response;
            ++answered;
        });
    });
    ApiEvents::ForEach([&](const auto& event) {
        using Param = typename std::decay_t<decltype(event)>::Param;
        ws->AddEventListener(event, [&](const Param&) { ++heard; });
    });
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view line = input.substr(start, end - start);
        if (line.empty())
            ws->Dispatch();
        else
            ws->EnqueueMessage(std::string(line));
        start = end + 1;
    }
    ws->Dispatch();
    // An id is answered at most once, and only an id that waited.
    if (answered + ws->awaitedResults.size() > kCalls) {
        std::fprintf(stderr, "fuzz invariant failed: %zu answers for %zu calls\n", answered, kCalls);
        std::abort();
    }
    (void)heard;
}
