/*
 * Runs the backend connection: opens and replaces clients, writes calls out, and routes each
 * received text to the handler registered for it. Client callbacks only log or append to a queue,
 * and Dispatch takes those queues over on the main loop, so the handler tables need no lock. A
 * replaced or closed client moves from _webSocket to retired_, and Update destroys it once it
 * reports itself finished. The client callbacks hold a bare pointer to this component, so clients
 * must be gone before its queues are.
 */
#include "ServerWebSocket.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/WebSocketClient.h"

#include <utility>

namespace {

using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMessageData;

const SettingKey kMainUriSetting{"backend.uri_main"};
const SettingKey kTestUriSetting{"backend.uri_test"};
// A PEM file of certificate authorities trusted besides the system's, for a wss:// backend whose
// certificate a private authority signed.
const SettingKey kCaFileSetting{"backend.ca_file"};

constexpr std::string_view kDefaultUri = "ws://127.0.0.1:27584";

}  // namespace

void ServerWebSocketDetail::LogDropped(const std::string& error) {
    Debug::LogError("[ws]: message dropped: {}", error);
}

bool ServerWebSocketDetail::ReadErrorOnly(
    const std::string& text,
    std::optional<Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData>& error) {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    // A failed parse yields a discarded value rather than an exception, and that is not an object
    // either, so this one test covers both.
    if (!message.is_object()) return false;
    const auto found = message.find("error");
    if (found == message.end() || !found->is_object()) return false;
    Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData read;
    std::string ignored;
    if (!RecordJson::Read(*found, read, ignored)) return false;
    // Assigned only after a complete read; on every false return the caller's error is left as it
    // was.
    error = std::move(read);
    return true;
}

void RpcSubscription::Dispose() {
    // Removal goes by the key's address, so the empty function is only a placeholder. A second
    // Dispose finds no channel and does nothing.
    if (auto channel = channel_.lock())
        channel->Remove(Channel::Listener(key_.get(), [](const std::any&) {}));
    channel_.reset();
    key_.reset();
}

std::string ServerWebSocket::URIMain() { return Settings::GetString(kMainUriSetting.name, kDefaultUri); }
std::string ServerWebSocket::URITest() { return Settings::GetString(kTestUriSetting.name, kDefaultUri); }

ServerWebSocket::~ServerWebSocket() { DropConnections(); }

void ServerWebSocket::Start() { StartFromController(); }

void ServerWebSocket::OnDestroy() { DropConnections(); }

// Must run before member destruction: _webSocket is declared ahead of the queues and would
// otherwise be destroyed after them.
void ServerWebSocket::DropConnections() {
    // First, while the queues the handlers append to still exist.
    _webSocket.reset();
    retired_.clear();
}

void ServerWebSocket::StartFromController() {
    coroNewConnectToServer = StartCoroutine(IEnumNewConnectToServer(URIMain()));
}

Routine ServerWebSocket::IEnumNewConnectToServer(std::string server) {
    Debug::Log("Start new connect");
    std::string error;
    WebSocketOptions options;
    options.caFile = Settings::GetString(kCaFileSetting.name, "");
    std::unique_ptr<WebSocketClient> client = WebSocketClient::Create(server, error, std::move(options));
    // Returning here leaves the earlier connection in place, since it is retired only once a new
    // client exists.
    if (!client) {
        Debug::LogError("IEnumNewConnectToServer {}", error);
        co_return;
    }
    // The callbacks are set before Connect so that no early open, error or text is missed.
    Attach(*client);
    Retire(std::move(_webSocket));
    _webSocket = std::move(client);
    if (!_webSocket->Connect(error)) Debug::LogError("IEnumNewConnectToServer {}", error);
    co_return;
}

void ServerWebSocket::Attach(WebSocketClient& client) {
    client.SetOnMessage([this](const std::string& text) { EnqueueMessage(text); });
    client.SetOnClose([this] {
        Debug::Log("[ws]: connection closed");
        // Queued rather than raised here, so that listeners run in Dispatch. A replaced client
        // keeps this callback, so its closing is reported too.
        InvokeInMainThread([this] { webSocketDisconnected.Invoke(); });
    });
    client.SetOnError([](const std::string& message) { Debug::LogWarning("[ws]: error: {}", message); });
    client.SetOnOpen([this] {
        Debug::Log("[ws]: connected");
        InvokeInMainThread([this] { webSocketConnected.Invoke(); });
    });
}

void ServerWebSocket::InvokeInMainThread(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(actionQueueLock);
    actionQueue.push_back(std::move(action));
}

void ServerWebSocket::Retire(std::unique_ptr<WebSocketClient> client) {
    if (client) retired_.push_back(std::move(client));
}

void ServerWebSocket::CloseWebSocket() {
    if (_webSocket) {
        // Only the message callback is removed; the close callback stays, because it is what
        // queues webSocketDisconnected.
        _webSocket->SetOnMessage(nullptr);
        _webSocket->Close();
        Retire(std::move(_webSocket));
    }
    if (coroNewConnectToServer.running()) StopCoroutine(coroNewConnectToServer);
    coroNewConnectToServer = {};
}

bool ServerWebSocket::IsConnected() const { return _webSocket && _webSocket->IsOpen(); }

size_t ServerWebSocket::QueuedMessages() {
    std::lock_guard<std::mutex> lock(messageQueueLock);
    return messageQueue.size();
}

bool ServerWebSocket::SendText(std::string_view method, const std::string& text) {
    Debug::Log("[ws]: send: {}", MaskRpcCredentials(text));
    if (_webSocket && _webSocket->Send(text)) return true;
    Debug::LogError("[ws]: cannot send {}: the connection is not open", method);
    return false;
}

void ServerWebSocket::EnqueueMessage(std::string text) {
    std::lock_guard<std::mutex> lock(messageQueueLock);
    messageQueue.push_back(std::move(text));
}

void ServerWebSocket::Update() {
    Dispatch();
    // Runs after Dispatch, so no client is destroyed while a handler is still running.
    std::erase_if(retired_,
                  [](const std::unique_ptr<WebSocketClient>& client) { return client->Finished(); });
}

void ServerWebSocket::Dispatch() {
    // A nested call would swap and clear the vectors that the outer call is iterating over.
    if (dispatching_) return;
    dispatching_ = true;
    {
        std::lock_guard<std::mutex> lock(messageQueueLock);
        // The vector in hand is empty here, so the swap leaves the queue empty. A text arriving
        // during the loop below waits for the next Dispatch.
        messagesInHand_.swap(messageQueue);
    }
    for (const std::string& text : messagesInHand_) HandleMessage(text);
    messagesInHand_.clear();
    {
        std::lock_guard<std::mutex> lock(actionQueueLock);
        // Taken after the texts are handled, so an action queued meanwhile still runs in this
        // pass.
        actionsInHand_.swap(actionQueue);
    }
    for (const auto& action : actionsInHand_) action();
    actionsInHand_.clear();
    dispatching_ = false;
}

void ServerWebSocket::HandleMessage(const std::string& text) {
    Debug::Log("[ws]: recv: {}", MaskRpcCredentials(text));
    RpcMessageData message;
    std::string error;
    if (!RecordJson::ReadText(text, message, error)) return ServerWebSocketDetail::LogDropped(error);
    // The method is tested first: a text with both "method" and "id" counts as an event and leaves
    // the awaited call untouched. An event without a processor is ignored.
    if (message.method) {
        auto processor = eventProcessor.find(*message.method);
        if (processor != eventProcessor.end()) processor->second(text);
        return;
    }
    if (!message.id) return;
    auto awaited = awaitedResults.find(*message.id);
    // Calls sent without a callback have no entry, so their results end here. So does a repeated
    // result: after "7" is delivered, a second "7" finds nothing.
    if (awaited == awaitedResults.end()) return;
    // Out of the table before it runs: the callback may send the next call.
    TextHandler handler = std::move(awaited->second);
    awaitedResults.erase(awaited);
    handler(text);
}
