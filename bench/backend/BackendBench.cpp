// brasmoria-backend under load: 500 clients at once (asynchronous, on a few threads) against the real
// server in this process, first on SQLite in a temporary folder, then on a private PostgreSQL. Each client
// signs in with a new device, then reads its profile over and over for a while, then buys the free pack
// over and over, then buys it once a second. For each call: calls per second and p50/p99 time per call.
// At the end the store is asked whether every answered purchase was applied exactly once and the funds
// add up.
// The same clients then make round trips of a profile-sized message to a bare WebSocket echo server on
// the same library, the ceiling: profile reads per second are reported as a share of echo round trips.
//   bench_backend [--clients N] [--seconds S] [--server-threads T] [--workers W] [--store sqlite|postgresql]
//   (S: each timed phase; W: the backend's call threads and store connections; --store: that one only;
//   Google Benchmark flags are ignored)
#include "platform/core/Log.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Catalogue.h"
#include "servers/backend/RpcService.h"
#include "servers/backend/Store.h"
#include "tests/servers/backend/PrivatePostgres.h"

#include <nlohmann/json.hpp>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kPass = "bench-client-pass-41d2";
constexpr const char* kPack = "BRM_FP_PLASMA_10";
constexpr int32_t kStartingParts = 1000000000;  // enough for every purchase of the run
constexpr size_t kClientThreads = 4;
// The paced purchase phase: each client buys once per this interval, as a player in the shop would at
// most, so that the time per purchase is the server's and not the queue of 500 clients in a tight loop.
constexpr Clock::duration kPace = std::chrono::seconds(1);

int gClients = 500;
double gSeconds = 4;
size_t gServerThreads = 4;  // the backend's default, and the echo server's
size_t gWorkers = BackendServerOptions{}.workers;
std::string gOnly;  // one store's name, or both

// Times of one kind of call, from every client.
struct Sample {
    std::vector<float> ms;
    int64_t errors = 0;
};

struct Figures {
    int64_t calls = 0;
    double perSecond = 0, p50 = 0, p99 = 0;
    int64_t errors = 0;
};

Figures Summarise(std::vector<Sample>& samples, double seconds) {
    std::vector<float> all;
    Figures f;
    for (auto& s : samples) {
        all.insert(all.end(), s.ms.begin(), s.ms.end());
        f.errors += s.errors;
    }
    f.calls = static_cast<int64_t>(all.size());
    f.perSecond = seconds > 0 ? static_cast<double>(all.size()) / seconds : 0;
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        f.p50 = all[all.size() / 2];
        f.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return f;
}

void Print(const char* store, const char* call, const Figures& f) {
    std::printf("%-10s %-10s %9lld %11.0f %9.2f %9.2f %7lld\n", store, call, static_cast<long long>(f.calls),
                f.perSecond, f.p50, f.p99, static_cast<long long>(f.errors));
}

// One client's connection and what it saw.
struct Client {
    explicit Client(asio::io_context& io) : ws(io) {}
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    int index = 0;
    std::string deviceId;
    int64_t nextId = 0;
    bool broken = false;
    int64_t purchasesOk = 0;
    int64_t purchasesUnanswered = 0;  // sent, then the connection failed: applied or not
    size_t lastAnswerSize = 0;
    Sample sample;
};

// Sends `text` and waits for the message whose "id" is `id` (an echo carries it as well); events in
// between are skipped. Sets `answer` to the parsed message, null when the connection failed.
asio::awaitable<void> RoundTrip(Client& c, const std::string& text, const std::string& id, json& answer) {
    beast::error_code ec;
    answer = nullptr;
    c.ws.text(true);
    co_await c.ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, ec));
    while (!ec) {
        c.buffer.clear();
        co_await c.ws.async_read(c.buffer, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        const auto data = c.buffer.cdata();
        const std::string_view view(static_cast<const char*>(data.data()), data.size());
        json message = json::parse(view, nullptr, false);
        if (message.is_object() && message.value("id", json()) == id &&
            (!message.contains("method") || message["method"] == "echo")) {
            c.lastAnswerSize = view.size();
            answer = std::move(message);
            co_return;
        }
    }
    c.broken = true;
}

using Step = std::function<asio::awaitable<void>(Client&)>;

// Runs `step` on every client at once, on kClientThreads threads; the wall time in seconds.
double RunPhase(asio::io_context& io, std::vector<std::unique_ptr<Client>>& clients, const Step& step) {
    io.restart();
    for (auto& c : clients) asio::co_spawn(io, step(*c), asio::detached);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kClientThreads; ++i) threads.emplace_back([&io] { io.run(); });
    for (auto& t : threads) t.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Clock::time_point PhaseEnd() {
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gSeconds));
}

double Ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// Connects every client to `port`; false when one cannot.
bool ConnectAll(asio::io_context& io, std::vector<std::unique_ptr<Client>>& clients, int port) {
    std::atomic<int> failed{0};
    RunPhase(io, clients, [port, &failed](Client& c) -> asio::awaitable<void> {
        beast::error_code ec;
        const tcp::endpoint to(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        co_await c.ws.next_layer().async_connect(to, asio::redirect_error(asio::use_awaitable, ec));
        if (!ec) {
            c.ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
            co_await c.ws.async_handshake("127.0.0.1", "/", asio::redirect_error(asio::use_awaitable, ec));
        }
        if (ec) ++failed;
    });
    return failed == 0;
}

void CloseAll(std::vector<std::unique_ptr<Client>>& clients) {
    for (auto& c : clients) {
        beast::error_code ec;
        c->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
        c->ws.next_layer().close(ec);
    }
}

std::string CallText(Client& c, const char* method, const json& params, std::string& id) {
    id = std::to_string(c.nextId++);
    return json{{"id", id}, {"method", method}, {"params", params}}.dump();
}

// A loop of one call until the phase's deadline; `onAnswer` judges each answer. With an `interval`, each
// client calls once per interval (the clients spread over it) instead of as fast as it is answered.
Step Repeat(Clock::time_point deadline, std::function<std::string(Client&, std::string&)> make,
            std::function<bool(Client&, const json&)> onAnswer,
            Clock::duration interval = Clock::duration::zero()) {
    return [=](Client& c) -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        auto next = Clock::now() + interval * c.index / gClients;
        while (!c.broken && Clock::now() < deadline) {
            if (interval > Clock::duration::zero()) {
                timer.expires_at(next);
                beast::error_code ec;
                co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                next += interval;
                if (Clock::now() >= deadline) break;
            }
            std::string id;
            const std::string text = make(c, id);
            const auto start = Clock::now();
            json answer;
            co_await RoundTrip(c, text, id, answer);
            if (answer.is_null()) {
                onAnswer(c, answer);
                ++c.sample.errors;
                co_return;
            }
            if (onAnswer(c, answer))
                c.sample.ms.push_back(static_cast<float>(Ms(start)));
            else
                ++c.sample.errors;
        }
    };
}

std::vector<Sample> TakeSamples(std::vector<std::unique_ptr<Client>>& clients) {
    std::vector<Sample> samples;
    for (auto& c : clients) samples.push_back(std::exchange(c->sample, {}));
    return samples;
}

bool Succeeded(const json& answer) { return answer.contains("result") && answer["error"].is_null(); }

struct StoreRun {
    Figures signIn, read, purchase, pacedPurchase;
    size_t readAnswerSize = 0;
    bool ran = false;
};

// The whole load on one store; false when the server could not be started.
bool LoadStore(const char* name, const std::string& link, const Catalogue& catalogue, StoreRun& out) {
    std::string error;
    auto store = Store::Open(link, catalogue, error, gWorkers);
    if (!store) {
        std::fprintf(stderr, "%s: cannot open the store: %s\n", name, error.c_str());
        return false;
    }
    RpcServiceOptions serviceOptions;
    serviceOptions.clientPass = kPass;
    serviceOptions.callsPerSecond = 1e9;  // the per-connection allowance is not what is measured
    serviceOptions.callBurst = 1e9;
    RpcService service(*store, catalogue, serviceOptions);
    BackendServer server(service);
    BackendServerOptions serverOptions;
    serverOptions.listen = "127.0.0.1";
    serverOptions.port = 0;
    serverOptions.threads = gServerThreads;
    serverOptions.workers = gWorkers;
    if (!server.Open(serverOptions, error)) {
        std::fprintf(stderr, "%s: cannot open the server: %s\n", name, error.c_str());
        return false;
    }
    server.Start();

    asio::io_context io;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < gClients; ++i) {
        clients.push_back(std::make_unique<Client>(io));
        clients.back()->index = i;
        clients.back()->deviceId =
            std::string("bench-") + name + "-" + std::to_string(getpid()) + "-" + std::to_string(i);
    }
    if (!ConnectAll(io, clients, server.port())) {
        std::fprintf(stderr, "%s: not every client could connect\n", name);
        server.Stop();
        return false;
    }

    // Every client signs in once, all at the same moment.
    const double signInSeconds = RunPhase(io, clients, [](Client& c) -> asio::awaitable<void> {
        std::string id;
        const std::string text = CallText(c, "auth.bind.device_id",
                                          {{"device_id", c.deviceId},
                                           {"pass", kPass},
                                           {"client_info",
                                            {{"protocol_version", 1},
                                             {"locale", "English"},
                                             {"ar_compatible", false},
                                             {"device_os", "Android"}}}},
                                          id);
        const auto start = Clock::now();
        json answer;
        co_await RoundTrip(c, text, id, answer);
        if (Succeeded(answer))
            c.sample.ms.push_back(static_cast<float>(Ms(start)));
        else
            ++c.sample.errors;
    });
    auto samples = TakeSamples(clients);
    out.signIn = Summarise(samples, signInSeconds);

    auto read = [](Client& c, std::string& id) { return CallText(c, "user.getinfo", nullptr, id); };
    auto readAnswer = [](Client&, const json& answer) { return Succeeded(answer); };
    const auto readDeadline = PhaseEnd();
    const double readSeconds = RunPhase(io, clients, Repeat(readDeadline, read, readAnswer));
    samples = TakeSamples(clients);
    out.read = Summarise(samples, readSeconds);
    out.readAnswerSize = clients.front()->lastAnswerSize;

    const auto& packs = *catalogue.shop().packs->free_packs;
    const FreePackData& pack = packs.at(kPack);
    auto buy = [&pack](Client& c, std::string& id) {
        return CallText(c, "pack.free.purchase", {{"pack_name", kPack}, {"expected_price", pack.cost}}, id);
    };
    auto bought = [](Client& c, const json& answer) {
        if (answer.is_null()) ++c.purchasesUnanswered;
        if (!Succeeded(answer)) return false;
        ++c.purchasesOk;
        return true;
    };
    const auto buyDeadline = PhaseEnd();
    const double buySeconds = RunPhase(io, clients, Repeat(buyDeadline, buy, bought));
    samples = TakeSamples(clients);
    out.purchase = Summarise(samples, buySeconds);
    const auto pacedDeadline = PhaseEnd();
    const double pacedSeconds = RunPhase(io, clients, Repeat(pacedDeadline, buy, bought, kPace));
    samples = TakeSamples(clients);
    out.pacedPurchase = Summarise(samples, pacedSeconds);
    CloseAll(clients);
    server.Stop();

    // Through the store: each account holds exactly its answered purchases (an unanswered one may have
    // been applied), and what was paid matches what was given.
    int64_t answered = 0, unanswered = 0, lost = 0, doubled = 0, unbalanced = 0, missing = 0;
    const int32_t gain = pack.contains->currency_plasma;
    for (auto& c : clients) {
        answered += c->purchasesOk;
        unanswered += c->purchasesUnanswered;
        const auto account = store->SignInDevice(c->deviceId);
        const auto info = account && !account->created ? store->PlayerInfo(account->account) : std::nullopt;
        if (!info) {
            ++missing;
            continue;
        }
        const int64_t applied = info->currency_plasma / gain;
        if (applied < c->purchasesOk) lost += c->purchasesOk - applied;
        if (applied > c->purchasesOk + c->purchasesUnanswered)
            doubled += applied - c->purchasesOk - c->purchasesUnanswered;
        if (static_cast<int64_t>(info->currency_parts) + applied * pack.cost != kStartingParts ||
            info->currency_plasma % gain != 0)
            ++unbalanced;
    }
    std::printf(
        "%-10s purchases: %lld answered, %lld unanswered; %lld lost, %lld applied twice, %lld "
        "accounts whose funds do not add up, %lld accounts missing\n",
        name, static_cast<long long>(answered), static_cast<long long>(unanswered),
        static_cast<long long>(lost), static_cast<long long>(doubled), static_cast<long long>(unbalanced),
        static_cast<long long>(missing));
    out.ran = true;
    return lost == 0 && doubled == 0 && unbalanced == 0 && missing == 0;
}

// A bare WebSocket echo on the same library: every text goes back to its sender.
class EchoServer {
public:
    bool Open() {
        beast::error_code ec;
        const tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(at.protocol(), ec);
        if (!ec) acceptor_.bind(at, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return false;
        asio::co_spawn(io_, Accept(), asio::detached);
        for (size_t i = 0; i < gServerThreads; ++i) threads_.emplace_back([this] { io_.run(); });
        return true;
    }
    int port() const { return acceptor_.local_endpoint().port(); }
    void Stop() {
        io_.stop();
        for (auto& t : threads_) t.join();
    }

private:
    asio::awaitable<void> Accept() {
        for (;;) {
            beast::error_code ec;
            tcp::socket socket(asio::make_strand(io_));
            co_await acceptor_.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
            asio::co_spawn(socket.get_executor(), Serve(std::move(socket)), asio::detached);
        }
    }
    static asio::awaitable<void> Serve(tcp::socket socket) {
        websocket::stream<tcp::socket> ws(std::move(socket));
        beast::error_code ec;
        co_await ws.async_accept(asio::redirect_error(asio::use_awaitable, ec));
        beast::flat_buffer buffer;
        while (!ec) {
            buffer.clear();
            co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) break;
            ws.text(ws.got_text());
            co_await ws.async_write(buffer.data(), asio::redirect_error(asio::use_awaitable, ec));
        }
    }
    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    std::vector<std::thread> threads_;
};

// Echo round trips of messages of `size` bytes by every client for the phase's length.
bool LoadEcho(size_t size, Figures& out) {
    EchoServer echo;
    if (!echo.Open()) return false;
    asio::io_context io;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < gClients; ++i) clients.push_back(std::make_unique<Client>(io));
    if (!ConnectAll(io, clients, echo.port())) {
        echo.Stop();
        return false;
    }
    auto make = [size](Client& c, std::string& id) {
        id = std::to_string(c.nextId++);
        json message{{"id", id}, {"method", "echo"}, {"params", ""}};
        const size_t bare = message.dump().size();
        message["params"] = std::string(size > bare ? size - bare : 0, 'x');
        return message.dump();
    };
    auto echoed = [](Client&, const json& answer) { return !answer.is_null(); };
    const auto deadline = PhaseEnd();
    const double seconds = RunPhase(io, clients, Repeat(deadline, make, echoed));
    auto samples = TakeSamples(clients);
    out = Summarise(samples, seconds);
    CloseAll(clients);
    echo.Stop();
    return true;
}

// The shipped catalogue with richer new accounts, written into `folder`.
bool BenchCatalogue(const std::filesystem::path& folder, Catalogue& catalogue, std::string& error) {
    std::ifstream in(DefaultCataloguePath(), std::ios::binary);
    json data = json::parse(in, nullptr, false);
    if (!data.is_object() || !data.contains("starting")) {
        error = "the shipped catalogue cannot be read";
        return false;
    }
    data["starting"]["currency_parts"] = kStartingParts;
    const auto file = folder / "catalogue.json";
    std::ofstream(file, std::ios::binary) << data.dump();
    return catalogue.Load(file, error);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--clients") gClients = std::max(1, std::atoi(argv[++i]));
        if (flag == "--seconds") gSeconds = std::max(0.5, std::atof(argv[++i]));
        if (flag == "--server-threads")
            gServerThreads = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
        if (flag == "--store") gOnly = argv[++i];
        if (flag == "--workers") gWorkers = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    }
    Debug::SetLevel(LogLevel::Warning);  // no line per sign-in
    // Two sockets per client in this one process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    char name[] = "/tmp/brasmoria-backend-bench-XXXXXX";
    if (!mkdtemp(name)) return 1;
    const std::filesystem::path folder = name;
    std::string error;
    Catalogue catalogue;
    if (!BenchCatalogue(folder, catalogue, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    std::printf("%d clients, %.1f s per phase, %zu server threads, %zu workers, %zu client threads\n",
                gClients, gSeconds, gServerThreads, gWorkers, kClientThreads);
    std::printf("%-10s %-10s %9s %11s %9s %9s %7s\n", "store", "call", "calls", "calls/s", "p50 ms", "p99 ms",
                "errors");
    bool consistent = true;
    StoreRun sqlite, postgres;
    if (gOnly.empty() || gOnly == "sqlite")
        consistent &=
            LoadStore("sqlite", "sqlite:" + (folder / "backend.sqlite").string(), catalogue, sqlite);
    std::string postgresLink;
    const bool wantPostgres = gOnly.empty() || gOnly == "postgresql";
    if (BackendTest::PrivatePostgres* pg = wantPostgres ? BackendTest::PrivatePostgres::Get() : nullptr) {
        postgresLink = pg->NewDatabase(error);
        if (postgresLink.empty()) std::fprintf(stderr, "postgresql: %s\n", error.c_str());
    } else if (wantPostgres) {
        std::printf(
            "postgresql: skipped, the PostgreSQL server is not installed (scripts/setup installs it)\n");
    }
    if (!postgresLink.empty()) consistent &= LoadStore("postgresql", postgresLink, catalogue, postgres);

    Figures echo;
    const size_t readSize = std::max(sqlite.readAnswerSize, postgres.readAnswerSize);
    const bool echoed = LoadEcho(readSize > 0 ? readSize : 512, echo);
    for (auto* run : {&sqlite, &postgres}) {
        if (!run->ran) continue;
        const char* store = run == &sqlite ? "sqlite" : "postgresql";
        Print(store, "sign-in", run->signIn);
        Print(store, "read", run->read);
        Print(store, "purchase", run->purchase);
        Print(store, "buy 1/s", run->pacedPurchase);
    }
    if (echoed) Print("echo", "round trip", echo);
    for (auto* run : {&sqlite, &postgres}) {
        if (!run->ran) continue;
        const char* store = run == &sqlite ? "sqlite" : "postgresql";
        if (echoed && echo.perSecond > 0)
            std::printf(
                "ratio %s profile_reads_per_s / echo_round_trips_per_s = %.2f (goal >= 0.3; %zu-byte "
                "messages)\n",
                store, run->read.perSecond / echo.perSecond, run->readAnswerSize);
        std::printf(
            "%s purchase p99 = %.2f ms with %d clients each buying once a second (goal < 20 ms); "
            "%.2f ms when they all buy as fast as they are answered\n",
            store, run->pacedPurchase.p99, gClients, run->purchase.p99);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!consistent) std::printf("FAILED: purchases lost or applied twice, or a store could not be loaded\n");
    return consistent ? 0 : 1;
}
