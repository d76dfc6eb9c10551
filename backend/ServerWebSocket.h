#pragma once
// The one connection to the backend. Calls go out with ids "0", "1", ... counted over the whole run
// (reconnections do not reset them); results come back to the callback of their id and pushed events to
// the listeners of their name, always on the main loop: the network thread only appends to two locked
// queues, which `Update` drains every frame, the received texts first, then the connection-state actions.
//
// A received text that cannot be read (not JSON, or a result or event that does not fit its record) is
// logged and dropped on its own; the texts behind it are still handled in the same frame.
#include "Rpc.h"

#include "platform/core/Delegate.h"
#include "platform/core/Singleton.h"
#include "platform/net/WebSocketClient.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One listener of one event name. Dispose ends it; dropping the handle without disposing keeps the
// listener (controllers that listen for the whole run never keep theirs).
class RpcSubscription {
public:
    RpcSubscription() = default;
    void Dispose();
    bool active() const { return !channel_.expired(); }

private:
    friend class ServerWebSocket;
    using Channel = Event<const std::any&>;
    RpcSubscription(std::weak_ptr<Channel> channel, std::shared_ptr<const int> key)
        : channel_(std::move(channel)), key_(std::move(key)) {}
    std::weak_ptr<Channel> channel_;
    std::shared_ptr<const int> key_;  // its address names the listener in the channel
};

class ServerWebSocket : public Singleton<ServerWebSocket> {
public:
    using Channel = Event<const std::any&>;
    using TextHandler = std::function<void(const std::string&)>;

    // The backend endpoint every connection goes to: setting "backend.uri_main", by default the bundled
    // backend on this machine. "backend.uri_test" names a test backend that no code path uses.
    static std::string URIMain();
    static std::string URITest();

    ~ServerWebSocket() override;

    // Raised on the main loop when the connection opens, and when it closes or cannot be made.
    Event<> webSocketConnected;
    Event<> webSocketDisconnected;

    // Starts IEnumNewConnectToServer(URIMain()) as a routine of this component.
    void StartFromController();
    // Opens a connection to `server` without waiting: the outcome comes as webSocketConnected or
    // webSocketDisconnected. The earlier connection, if any, is replaced but not closed.
    Routine IEnumNewConnectToServer(std::string server);
    // Closes the connection at the client's own request; nothing it receives is handled any more and
    // webSocketDisconnected follows as for any closing.
    void CloseWebSocket();

    // Sends one call. With a callback, it runs once on the main loop with the typed result when it comes.
    // False, with one log line, when there is no open connection: nothing is sent and the callback never
    // runs. A null `param` goes out as "params": null.
    template <class TParam, class TResult>
    bool Send(
        const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<TParam, TResult>& method,
        const std::type_identity_t<TParam>* param,
        std::type_identity_t<
            std::function<void(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<TResult>&)>>
            callback = {});
    template <class TParam, class TResult>
    bool Send(
        const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<TParam, TResult>& method,
        const std::type_identity_t<TParam>& param,
        std::type_identity_t<
            std::function<void(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<TResult>&)>>
            callback = {}) {
        return Send(method, &param, std::move(callback));
    }

    // From now on `action` runs on the main loop with the parameter record of every event of this name,
    // after the listeners subscribed before it.
    template <class T>
    RpcSubscription AddEventListener(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEvent<T>& rpcEvent,
                                     std::type_identity_t<std::function<void(const T&)>> action);

    // What the network thread does with each received text: queues it for the next dispatch.
    void EnqueueMessage(std::string text);
    // Handles the queued texts, then the queued connection-state actions; Update does it every frame.
    void Dispatch();

    // The current connection is open.
    bool IsConnected() const;
    // Received texts waiting for the next frame.
    size_t QueuedMessages();

    std::unique_ptr<WebSocketClient> _webSocket;
    Coroutine coroNewConnectToServer;
    int32_t idGen = 0;  // the next call's number; never reset while the program runs
    // Main loop only. A result's entry is removed when its result is delivered.
    std::map<std::string, TextHandler, std::less<>> awaitedResults;
    std::map<std::string, TextHandler, std::less<>> eventProcessor;
    std::map<std::string, std::shared_ptr<Channel>, std::less<>> eventLiseners;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    template <class T>
    void TryRegisterEventProcessor(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEvent<T>& rpcEvent);
    bool SendText(std::string_view method, const std::string& text);
    void HandleMessage(const std::string& text);
    void InvokeInMainThread(std::function<void()> action);
    void Attach(WebSocketClient& client);
    void Retire(std::unique_ptr<WebSocketClient> client);
    void DropConnections();

    // The network thread appends; Update takes the whole queue under the lock and handles it after
    // letting go, so that a callback may close the connection (which waits for the network thread).
    std::mutex messageQueueLock;
    std::vector<std::string> messageQueue;
    std::mutex actionQueueLock;
    std::vector<std::function<void()>> actionQueue;
    // Taken from the queues each frame; they keep their capacity, so a frame allocates nothing for them.
    std::vector<std::string> messagesInHand_;
    std::vector<std::function<void()>> actionsInHand_;
    bool dispatching_ = false;  // a callback that dispatches again finds nothing to do
    // Connections replaced or closed, kept until their network thread has nothing left to do.
    std::vector<std::unique_ptr<WebSocketClient>> retired_;
};

namespace ServerWebSocketDetail {
// The line for a received text that does not fit what it claims to be.
void LogDropped(const std::string& error);
// The error of a result whose `result` does not fit its record: callers read `result` only without an
// error, so a server error comes through whatever stands beside it (servers put false there). False when
// the text holds no readable error.
bool ReadErrorOnly(const std::string& text,
                   std::optional<Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData>& error);
}  // namespace ServerWebSocketDetail

template <class TParam, class TResult>
bool ServerWebSocket::Send(
    const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<TParam, TResult>& method,
    const std::type_identity_t<TParam>* param,
    std::type_identity_t<
        std::function<void(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<TResult>&)>>
        callback) {
    using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;
    const int32_t callNumber = idGen;
    // Wraps instead of overflowing; two thousand million calls are not made in one run.
    idGen = static_cast<int32_t>(static_cast<uint32_t>(idGen) + 1u);
    const RpcMessageMethodData call = MakeRpcCall(callNumber, method, param);
    if (callback) {
        awaitedResults[call.id] = [callback = std::move(callback)](const std::string& text) {
            RpcResponse<TResult> response;
            std::string error;
            if (!RecordJson::ReadText(text, response, error)) {
                response = {};
                if (!ServerWebSocketDetail::ReadErrorOnly(text, response.error))
                    return ServerWebSocketDetail::LogDropped(error);
            }
            callback(response);
        };
    }
    return SendText(method.name, RecordJson::ToJsonText(call));
}

template <class T>
void ServerWebSocket::TryRegisterEventProcessor(
    const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEvent<T>& rpcEvent) {
    if (eventProcessor.contains(rpcEvent.name)) return;
    eventProcessor.emplace(rpcEvent.name, [this, name = std::string(rpcEvent.name)](const std::string& text) {
        Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEventResponse<T> event;
        std::string error;
        if (!RecordJson::ReadText(text, event, error)) return ServerWebSocketDetail::LogDropped(error);
        auto channel = eventLiseners.find(name);
        if (channel == eventLiseners.end()) return;
        // Held here so that a listener that ends every subscription does not free the channel it runs in.
        std::shared_ptr<Channel> running = channel->second;
        running->Invoke(std::any(std::move(event.param)));
    });
}

template <class T>
RpcSubscription ServerWebSocket::AddEventListener(
    const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEvent<T>& rpcEvent,
    std::type_identity_t<std::function<void(const T&)>> action) {
    TryRegisterEventProcessor(rpcEvent);
    std::shared_ptr<Channel>& channel = eventLiseners[std::string(rpcEvent.name)];
    if (!channel) channel = std::make_shared<Channel>();
    auto key = std::make_shared<const int>(0);
    channel->Add(Channel::Listener(key.get(), [action = std::move(action)](const std::any& value) {
        // A listener of another record type under the same name gets nothing: the name's first
        // registration fixed how its events are read.
        if (const T* param = std::any_cast<T>(&value)) action(*param);
    }));
    return RpcSubscription(channel, std::move(key));
}
