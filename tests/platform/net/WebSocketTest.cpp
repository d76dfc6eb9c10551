/*
 * Runs WebSocketClient against a server in the same process and compares the events it raises with
 * an expected list. A test usually creates the client through Connected, which attaches a Recorder
 * before connecting, then polls the state with WaitUntil because callbacks arrive on another
 * thread. Connect only starts the attempt: a refused port or a failed TLS handshake shows up later
 * as an "error: ..." event followed by "close". The URL parser is tested separately, from a table.
 */
#include "WebSocketTestServer.h"
#include "platform/net/WebSocketClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using WebSocketTesting::CertificateFolder;
using WebSocketTesting::WaitUntil;
using WebSocketTesting::WebSocketTestServer;

// What a client raised, in order, as seen from its network thread.
struct Recorder {
    // Guards events, which the network thread appends to while the test thread reads. It is
    // mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    std::vector<std::string> events;  // "open", "close", "error: ...", "message: ..."
    std::atomic<int> closes{0};

    // The handlers capture this, so the recorder must outlive the client. The tests declare the
    // recorder first, which means it is destroyed last.
    void Attach(WebSocketClient& client) {
        client.SetOnMessage([this](const std::string& text) { Add("message: " + text); });
        client.SetOnClose([this] {
            Add("close");
            ++closes;
        });
        client.SetOnError([this](const std::string& text) { Add("error: " + text); });
        client.SetOnOpen([this] { Add("open"); });
    }
    void Add(std::string e) {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(e));
    }
    // Returns a copy, so a test can compare or index the list while the network thread goes on
    // adding to it.
    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    bool Has(const std::string& e) const {
        for (const std::string& x : Events())
            if (x == e) return true;
        return false;
    }
};

// Returns null if Create refuses the URL or the options. The handlers are attached before Connect,
// otherwise an early "open" or "error" could be missed.
std::unique_ptr<WebSocketClient> Connected(const std::string& url, Recorder& recorder,
                                           WebSocketOptions options = {}) {
    std::string error;
    auto client = WebSocketClient::Create(url, error, std::move(options));
    EXPECT_TRUE(client) << error;
    if (!client) return nullptr;
    recorder.Attach(*client);
    EXPECT_TRUE(client->Connect(error)) << error;
    return client;
}

TEST(WebSocketTest, UrlsAreReadOrRefused) {
    // The defaults let a refused URL be written with just its text and false. The accepted rows
    // fix these rules: the scheme ignores case, the port defaults to 80 or 443, brackets are taken
    // off an IPv6 host, a fragment is dropped, and "?x" without a path becomes "/?x".
    struct Case {
        const char* url;
        bool ok;
        bool secure = false;
        const char* host = "";
        uint16_t port = 0;
        const char* target = "";
    } cases[] = {
        {"ws://127.0.0.1:27584", true, false, "127.0.0.1", 27584, "/"},
        {"WSS://example.org", true, true, "example.org", 443, "/"},
        {"ws://example.org", true, false, "example.org", 80, "/"},
        {"ws://[::1]:9000/rpc?v=1", true, false, "::1", 9000, "/rpc?v=1"},
        {"ws://host:1/a#frag", true, false, "host", 1, "/a"},
        {"ws://host?x", true, false, "host", 80, "/?x"},
        {"http://host", false},
        {"ws://", false},
        {"ws://:80", false},
        {"ws://host:", false},
        {"ws://host:0", false},
        {"ws://host:65536", false},
        {"ws://host:12x", false},
        {"ws://[::1", false},
        {"ws://[::1]x", false},
        {"ws://user@host", false},
    };
    for (const Case& c : cases) {
        WebSocketUrl url;
        std::string error;
        ASSERT_EQ(ParseWebSocketUrl(c.url, url, error), c.ok) << c.url;
        // A refused URL has to explain itself, and its parsed fields are not looked at.
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.url;
            continue;
        }
        EXPECT_EQ(url.secure, c.secure) << c.url;
        EXPECT_EQ(url.host, c.host) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.target, c.target) << c.url;
    }
    std::string error;
    // Create must turn down a bad URL itself, with a null client and an error text, before any
    // connection is tried.
    EXPECT_FALSE(WebSocketClient::Create("tcp://x", error));
    EXPECT_FALSE(error.empty());
}

TEST(WebSocketTest, TextsTravelBothWaysAndTheClientClosesOnce) {
    WebSocketTestServer server;
    // "last" gets no reply, so no echo can arrive during the close and the expected event list
    // stays exact.
    server.SetResponder([](const std::string& text) {
        return text == "last" ? std::vector<std::string>{} : std::vector<std::string>{"echo " + text};
    });
    Recorder recorder;
    auto client = Connected(server.Url(), recorder);
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->Send("too early")) << "nothing is sent before the connection opens";
    ASSERT_TRUE(WaitUntil([&] { return client->IsOpen(); }));
    for (const char* text : {"один", "{\"id\":\"0\"}", ""}) EXPECT_TRUE(client->Send(text));
    // Four events are the open plus three echoes. The server records a text before it answers, so
    // once the echoes are here Received is complete too. The empty text counts as a message and
    // comes back as "echo ".
    ASSERT_TRUE(WaitUntil([&] { return recorder.Events().size() == 4; }));
    EXPECT_EQ(server.Received(), (std::vector<std::string>{"один", "{\"id\":\"0\"}", ""}));

    // A text queued just before the close still goes out first .
    EXPECT_TRUE(client->Send("last"));
    client->Close();
    ASSERT_TRUE(WaitUntil([&] { return client->Finished(); }));
    EXPECT_FALSE(client->IsOpen());
    EXPECT_FALSE(client->Send("after"));
    EXPECT_EQ(recorder.Events(),
              (std::vector<std::string>{"open", "message: echo один", "message: echo {\"id\":\"0\"}",
                                        "message: echo ", "close"}));
    // The server notices the end on its own thread, perhaps a little after the client has
    // finished, so this is polled.
    EXPECT_TRUE(WaitUntil([&] { return server.Open() == 0; }));
    EXPECT_EQ(server.Received().back(), "last");
    // Closing again after the end must not raise a second "close".
    client->Close();
    EXPECT_EQ(recorder.closes, 1);
}

TEST(WebSocketTest, EndsWithClosedWhenTheServerEndsOrIsNotThere) {
    {
        WebSocketTestServer server;
        Recorder recorder;
        auto client = Connected(server.Url(), recorder);
        ASSERT_TRUE(WaitUntil([&] { return client->IsOpen(); }));
        // A closing handshake begun by the server is a normal end: the client reports "close" with
        // no error before it.
        server.CloseConnections();
        ASSERT_TRUE(WaitUntil([&] { return client->Finished(); }));
        EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"open", "close"}));
    }
    // A port nobody listens on: the port of a server that just went away.
    uint16_t port = 0;
    {
        // The inner scope destroys the server and frees its port, while the number is kept for the
        // attempt below.
        WebSocketTestServer gone;
        port = gone.port();
    }
    Recorder recorder;
    auto client = Connected("ws://127.0.0.1:" + std::to_string(port), recorder);
    ASSERT_TRUE(WaitUntil([&] { return client->Finished(); }));
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 2u);
    // rfind with position 0 matches only at the start, so this is a prefix test. The reason that
    // follows the address is left open.
    EXPECT_EQ(events[0].rfind("error: cannot connect to 127.0.0.1:" + std::to_string(port), 0), 0u)
        << events[0];
    EXPECT_EQ(events[1], "close");
}

TEST(WebSocketTest, AMessageOverTheLimitEndsTheConnection) {
    WebSocketTestServer server;
    Recorder recorder;
    auto client = Connected(server.Url(), recorder, {.maxMessageBytes = 1000});
    ASSERT_TRUE(WaitUntil([&] { return client->IsOpen(); }));
    // The limit is inclusive: 1000 bytes are delivered, 1001 end the connection. That makes four
    // events: open, message, error, close.
    server.Push({std::string(1000, 'a'), std::string(1001, 'b')});
    ASSERT_TRUE(WaitUntil([&] { return client->Finished(); }));
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], "message: " + std::string(1000, 'a'));
    EXPECT_EQ(events[2].rfind("error: connection to 127.0.0.1:", 0), 0u) << events[2];
    EXPECT_EQ(events[3], "close");
}

TEST(WebSocketTest, ClosingWhileConnectingAbandonsTheAttemptQuietly) {
    WebSocketTestServer server;
    Recorder recorder;
    auto client = Connected(server.Url(), recorder);
    // The close races with the connect, so an "open" may or may not be recorded. Only the final
    // "close" and the absence of errors are certain.
    client->Close();
    ASSERT_TRUE(WaitUntil([&] { return client->Finished(); }));
    const auto events = recorder.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "close");
    for (const std::string& e : events) EXPECT_EQ(e.rfind("error", 0), std::string::npos) << e;
}

TEST(WebSocketTest, DestroyingAnOpenClientRaisesNothingMore) {
    WebSocketTestServer server;
    Recorder recorder;
    auto client = Connected(server.Url(), recorder);
    ASSERT_TRUE(WaitUntil([&] { return client->IsOpen(); }));
    // Destroying the client without Close must still end the connection, but no handler may run
    // for it, so even "close" is missing from the list.
    client.reset();
    EXPECT_TRUE(WaitUntil([&] { return server.Open() == 0; }));
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"open"});
}

TEST(WebSocketTest, SecureConnectionsCheckTheCertificateAndTheName) {
    // One TLS server serves all the cases. Only the middle one gets as far as sending, which is
    // why exactly one received text is expected there.
    WebSocketTestServer server(true);
    const std::string authority = (CertificateFolder() / "ca.pem").string();
    struct Case {
        const char* name;
        std::string url;
        std::string caFile;
        bool opens;
        const char* failure;  // start of the error line when it does not open
    } cases[] = {
        {"an authority the system does not trust", server.Url("localhost"), "", false,
         "error: TLS handshake with"},
        {"the test authority trusted", server.Url("localhost"), authority, true, ""},
        {"a name the certificate does not carry", server.Url("127.0.0.1"), authority, false,
         "error: TLS handshake with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        auto client = Connected(c.url, recorder, {.caFile = c.caFile});
        ASSERT_TRUE(client);
        // Waiting for either outcome lets a case that fails its handshake go on at once instead of
        // using up the timeout.
        ASSERT_TRUE(WaitUntil([&] { return client->IsOpen() || client->Finished(); }));
        if (c.opens) {
            EXPECT_TRUE(client->Send("over tls"));
            ASSERT_TRUE(WaitUntil([&] { return server.Received().size() == 1; }));
            EXPECT_EQ(server.Received().back(), "over tls");
            client->Close();
            ASSERT_TRUE(WaitUntil([&] { return client->Finished(); }));
            EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"open", "close"}));
        } else {
            const auto events = recorder.Events();
            // With a failed handshake there is no "open", just the error and then the close.
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].rfind(c.failure, 0), 0u) << events[0];
            EXPECT_EQ(events[1], "close");
        }
    }
    std::string error;
    // An unreadable authority file is reported by Create, and the message names the path.
    EXPECT_FALSE(WebSocketClient::Create(server.Url(), error, {.caFile = "/nonexistent/ca.pem"}));
    EXPECT_NE(error.find("/nonexistent/ca.pem"), std::string::npos) << error;
}

}  // namespace
