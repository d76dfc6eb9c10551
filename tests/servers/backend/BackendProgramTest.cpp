// brasmoria-backend as a process: flags, the printed port, a clean stop, a kill in the middle of a
// burst of purchases that loses no committed purchase and applies none twice, and an online battle through
// brasmoria-relay whose purchases and results go to the right accounts.
#include "BackendFixture.h"
#include "relay_net/MyRelay.h"
#include "tests/e2e/Child.h"

#include <thread>

#include <signal.h>

#include <cstdio>
#include <fstream>

namespace BackendTest {
namespace {

// The program with the client pass in its environment (none when `pass` is empty).
struct Program : Child {
    // The constructor passes the program's path, its flags and one environment entry to Child,
    // which starts the process. A pass given by flag and a pass given by environment can therefore
    // be tested apart.
    explicit Program(const std::vector<std::string>& args, const std::string& pass = kPass)
        : Child(BRASMORIA_BACKEND_EXE, args, {"BRASMORIA_BACKEND_CLIENT_PASS=" + pass}) {}
    // Output up to the first line containing `part` (or everything until exit / 10 s).
    std::string ReadUntil(const std::string& part) {
        // The result of the wait is dropped on purpose. On a timeout or an early exit the caller
        // gets whatever was printed, and its own comparison then fails with that text in the
        // message.
        WaitFor(part, std::chrono::seconds(10));
        return Output();
    }
    // Gets the port the system chose for `--port 0` from the printed banner. The scan starts at
    // "backend port", so output before it does no harm. If the text or the number is missing, the
    // failure shows the whole output and 0 comes back, which the callers stop on with
    // ASSERT_GT(port, 0).
    int Port() {
        const std::string banner = ReadUntil("backend port");
        int port = 0;
        const size_t at = banner.find("backend port");
        if (at == std::string::npos || std::sscanf(banner.c_str() + at, "backend port %d", &port) != 1) {
            ADD_FAILURE() << banner;
            return 0;
        }
        return port;
    }
    // Hides Child::Wait with a fixed limit of 10 seconds. No exit in that time gives -1, which
    // matches none of the codes the tests expect (0, 1, 2 and 128 + SIGKILL), so a hung program
    // fails the comparison.
    int Wait() { return Child::Wait(std::chrono::seconds(10)).value_or(-1); }
};

// A folder of its own for each test's database, catalogue and pass file. The tests declare it
// before the programs, so it is destroyed after them and the files go away once the processes that
// use them are done.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // mkdtemp writes the chosen name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal. If it fails, `path` stays empty.
        char name[] = "/tmp/brasmoria-backend-program-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal through `ec` instead of
        // throwing, which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Fixes the exit codes that a caller of the program can rely on: 2 for a bad flag or an unreadable
// file named by one, 1 for a store that cannot be opened, and 0 for the help text.
TEST(BackendProgramTest, BadFlagsGiveOneLineAndExitCode2) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--bogus"}, "brasmoria-backend: The following argument was not expected: --bogus (see --help)\n"},
        {{"--log-level", "loud"},
         "brasmoria-backend: --log-level 'loud' is not one of trace, debug, info, warn, error, off\n"},
        {{"--client-pass-file", "/nonexistent/pass"},
         "brasmoria-backend: cannot read the client pass file '/nonexistent/pass'\n"},
        {{"--catalogue", "/nonexistent/catalogue.json"},
         "brasmoria-backend: /nonexistent/catalogue.json: cannot be read\n"},
    };
    for (const Case& c : cases) {
        Program p(c.args);
        ASSERT_TRUE(p.started());
        // The whole output is compared, not a part of it, so extra text printed around the
        // expected line fails the case as well.
        EXPECT_EQ(p.ReadUntil("\n"), c.line);
        EXPECT_EQ(p.Wait(), 2);
    }
    Program badStore({"--db", "sqlite:/nonexistent/folder/x.sqlite"});
    EXPECT_NE(badStore.ReadUntil("\n").find("cannot open the SQLite file"), std::string::npos);
    EXPECT_EQ(badStore.Wait(), 1);
    Program help({"--help"});
    EXPECT_NE(help.ReadUntil("--db").find("--db"), std::string::npos);
    EXPECT_EQ(help.Wait(), 0);
}

TEST(BackendProgramTest, ServesOnAFreePortAndStopsOnSigterm) {
    TempFolder folder;
    // The pass from a file; the environment's is not given.
    const auto passFile = folder.path / "pass";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program starts. The file ends in a newline that is not part of kPass, and the sign-in
    // below works only if the program leaves it out.
    std::ofstream(passFile) << kPass << "\n";
    Program backend(
        {"--listen", "127.0.0.1", "--port", "0", "--db", "sqlite:" + (folder.path / "b.sqlite").string(),
         "--client-pass-file", passFile.string(), "--log-level", "warn"},
        "");
    ASSERT_TRUE(backend.started());
    const int port = backend.Port();
    ASSERT_GT(port, 0);
    WsClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_TRUE(client.SignIn("device-program")["result"]["newly_created"].get<bool>());
    client.Disconnect();
    // SIGTERM can be caught, so the program gets to shut down by itself. Exit code 0 shows that it
    // did, since death by the signal would give another code.
    backend.Signal(SIGTERM);
    EXPECT_EQ(backend.Wait(), 0);
}

TEST(BackendProgramTest, WithoutAPassEverySignInIsRefused) {
    TempFolder folder;
    Program backend(
        {"--listen", "127.0.0.1", "--port", "0", "--db", "sqlite:" + (folder.path / "b.sqlite").string()},
        "");
    const int port = backend.Port();
    ASSERT_GT(port, 0);
    WsClient client;
    ASSERT_TRUE(client.Connect(port));
    // Both attempts use one connection, so the first refusal must leave it open for the second.
    EXPECT_EQ(client.SignIn("device-nopass")["error"]["code"], "BAD_CREDENTIALS");
    EXPECT_EQ(client.SignIn("device-nopass", "")["error"]["code"], "BAD_CREDENTIALS");
}

// The parameter is the kind of store, so the same kill is tried on SQLite and on PostgreSQL. There
// is no shared server here, because the test has to start, kill and restart a real process.
class BackendKillTest : public ::testing::TestWithParam<StoreKind> {};

// Each client pipelines its purchases of a pack costing 1; the backend dies with calls in flight. Afterwards
// every account holds exactly what its payments bought: at least every purchase answered, at most every
// purchase sent, and never a payment without its pack or a pack without its payment.
TEST_P(BackendKillTest, AKilledBackendLosesNoCommittedPurchaseAndAppliesNoneTwice) {
    TempFolder folder;
    std::string skip;
    const std::string link = NewStoreLink(GetParam(), folder.path, skip);
    // NewStoreLink fills `skip` when this kind of store cannot be used on the machine. The test is
    // then reported as skipped with the reason, while an empty link without a reason is a failure.
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(link.empty());

    Catalogue shipped;
    std::string error;
    ASSERT_TRUE(shipped.Load(DefaultCataloguePath(), error)) << error;
    CatalogueData data = shipped.data();
    // At a price of 1, a client can spend at most 400 of its 100000 parts in 400 calls. No
    // purchase is refused for lack of funds, so a shortfall in the final counts can come only from
    // the kill.
    data.starting->currency_parts = 100000;
    (*data.shop->packs->free_packs)["BRM_FP_PLASMA_10"].cost = 1;
    const auto catalogueFile = folder.path / "catalogue.json";
    std::ofstream(catalogueFile) << RecordJson::ToJsonText(data);
    // Both runs of the backend use these arguments, so the second opens the same database with the
    // same prices. The call limits are far above the 400 calls a client sends in one burst, or
    // many of them would be refused as spam.
    const std::vector<std::string> args{"--listen",
                                        "127.0.0.1",
                                        "--port",
                                        "0",
                                        "--db",
                                        link,
                                        "--catalogue",
                                        catalogueFile.string(),
                                        "--log-level",
                                        "error",
                                        "--calls-per-second",
                                        "100000",
                                        "--call-burst",
                                        "100000"};

    constexpr int kClients = 4, kCalls = 400;
    std::vector<int> answered(kClients);
    {
        // The inner block ends the life of the killed process and its clients before the second
        // backend opens the database.
        Program backend(args);
        const int port = backend.Port();
        ASSERT_GT(port, 0);
        std::vector<std::unique_ptr<WsClient>> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.push_back(std::make_unique<WsClient>());
            ASSERT_TRUE(clients.back()->Connect(port));
            ASSERT_TRUE(clients.back()->SignIn("device-kill-" + std::to_string(c))["error"].is_null());
        }
        // Nothing is read while sending, so the calls pile up at the backend: 4 clients times 400
        // calls make 1600 purchases. Going round the clients on each turn keeps calls of all four
        // accounts pending at the same time.
        for (int i = 0; i < kCalls; ++i) {
            for (auto& client : clients) {
                client->SendText(json{{"id", "p" + std::to_string(i)},
                                      {"method", "pack.free.purchase"},
                                      {"params", {{"pack_name", "BRM_FP_PLASMA_10"}, {"expected_price", 1}}}}
                                     .dump());
            }
        }
        // Kill once some answers are back and most calls are still in flight.
        int seen = 0;
        // Reads 100 answers (400 / 4) from the first client alone. The answers to the others wait
        // in their sockets and are counted after the kill.
        while (seen < kCalls / 4) {
            auto text = clients[0]->Next();
            ASSERT_TRUE(text);
            answered[0] += json::parse(*text)["error"].is_null();
            ++seen;
        }
        // SIGKILL cannot be caught, so the backend has no chance to finish or roll back its work.
        // Child reports death by a signal as 128 plus its number, here 128 + 9 = 137.
        backend.Signal(SIGKILL);
        EXPECT_EQ(backend.Wait(), 128 + SIGKILL);
        // Answers sent before the kill may still sit in the sockets. They are promises to the
        // client too, so they are counted until Next returns nothing.
        for (int c = 0; c < kClients; ++c) {
            while (auto text = clients[static_cast<size_t>(c)]->Next(500))
                answered[static_cast<size_t>(c)] += json::parse(*text)["error"].is_null();
        }
    }

    Program backend(args);
    const int port = backend.Port();
    ASSERT_GT(port, 0);
    int inFlight = 0;
    for (int c = 0; c < kClients; ++c) {
        WsClient client;
        ASSERT_TRUE(client.Connect(port));
        const json info = client.SignIn("device-kill-" + std::to_string(c))["result"]["player_info"];
        // Each pack adds 10 plasma, so the plasma tells how many were committed: 1230 plasma means
        // 123 packs, and the account must then hold 100000 - 123 = 99877 parts. A remainder would
        // mean a pack applied in part.
        const int packs = info["currency_plasma"].get<int>() / 10;
        EXPECT_EQ(info["currency_plasma"].get<int>() % 10, 0);
        EXPECT_EQ(info["currency_parts"].get<int>() + packs, 100000) << "client " << c;
        EXPECT_GE(packs, answered[static_cast<size_t>(c)]) << "client " << c;
        EXPECT_LE(packs, kCalls) << "client " << c;
        // Purchases that were committed but whose answer never reached the client. These are
        // allowed, and their number is kept as a test property to show how much the kill really
        // cut off.
        inFlight += packs - answered[static_cast<size_t>(c)];
    }
    EXPECT_LT(answered[0], kCalls) << "the kill came too late to test anything";
    RecordProperty("committed_without_answer", inFlight);
}

// Both programs: two accounts matched into one room of two, the second to be matched joins first and
// hosts. Its respawn reaches the host as its own slot, and each account is paid its own slot's result.
TEST(BackendProgramTest, TwoMatchedAccountsGetTheirOwnSlotsPurchasesAndResultsThroughTheRelay) {
    TempFolder folder;
    const std::string secretEnv = "BRASMORIA_RELAY_CONTROL_SECRET=program-test-relay-secret";
    // The relay starts first, because the backend needs its control port as a flag. Both get the
    // same control secret through the environment.
    Child relay(
        BRASMORIA_RELAY_EXE,
        {"--listen", "127.0.0.1", "--port", "0", "--control-listen", "127.0.0.1", "--control-port", "0"},
        {secretEnv});
    ASSERT_TRUE(relay.WaitFor("control port", std::chrono::seconds(10))) << relay.Output();
    int relayPort = 0, controlPort = 0;
    const std::string banner = relay.Output();
    const size_t at = banner.find("relay port");
    ASSERT_NE(at, std::string::npos);
    // Both numbers come from one scan of the banner, so the test also depends on the relay
    // printing the two ports in this order and wording.
    ASSERT_EQ(std::sscanf(banner.c_str() + at, "relay port %d control port %d", &relayPort, &controlPort), 2);

    // Rooms of two: one player a side, made as soon as two wait.
    Catalogue shipped;
    std::string error;
    ASSERT_TRUE(shipped.Load(DefaultCataloguePath(), error)) << error;
    CatalogueData data = shipped.data();
    // `team_size` counts one side, so the value 1 gives a room of 1 + 1 = 2 players and the two
    // accounts below are enough to fill it.
    for (MatchmakingData& entry : data.battle_params->matchmaking) {
        if (entry.key == "team_size") entry.value = 1;
    }
    const auto catalogueFile = folder.path / "catalogue.json";
    std::ofstream(catalogueFile) << RecordJson::ToJsonText(data);
    Child backend(BRASMORIA_BACKEND_EXE,
                  {"--listen", "127.0.0.1", "--port", "0", "--db", "sqlite:" + (folder.path / "db").string(),
                   "--catalogue", catalogueFile.string(), "--relay-control-port", std::to_string(controlPort),
                   "--relay-ip", "127.0.0.1", "--relay-port", std::to_string(relayPort)},
                  {"BRASMORIA_BACKEND_CLIENT_PASS=" + std::string(kPass), secretEnv});
    ASSERT_TRUE(backend.WaitFor("backend port", std::chrono::seconds(10))) << backend.Output();
    int port = 0;
    const std::string backendBanner = backend.Output();
    ASSERT_EQ(
        std::sscanf(backendBanner.c_str() + backendBanner.find("backend port"), "backend port %d", &port), 1);

    WsClient a, b;
    ASSERT_TRUE(a.Connect(port));
    ASSERT_TRUE(b.Connect(port));
    const json aInfo = a.SignIn("device-program-a")["result"]["player_info"];
    const json bInfo = b.SignIn("device-program-b")["result"]["player_info"];
    // The calls answer true as soon as the request is taken. The room itself is announced later by
    // the `game.started` event, which brings each account its own token for the relay.
    ASSERT_EQ(a.Call("match.request", {{"enable_ar", false}, {"singleplayer", false}})["result"], true);
    ASSERT_EQ(b.Call("match.request", {{"enable_ar", false}, {"singleplayer", false}})["result"], true);
    const json startedA = a.WaitEvent("game.started"), startedB = b.WaitEvent("game.started");
    ASSERT_FALSE(startedA.is_null()) << backend.Output();
    ASSERT_FALSE(startedB.is_null());

    MyRelay host, guest;
    host.LogStuff = guest.LogStuff = false;
    std::vector<std::string> transactions;
    // Keeps the slot and the item of each transaction the host hears of, as in "0 resurrect", so
    // one comparison checks both.
    host.onNewTransaction = [&](MyRelay&, const ::Player& p, const std::string& item) {
        transactions.push_back(std::to_string(p.id) + " " + item);
    };
    // Neither relay client moves unless update() is called, so both are driven in turn until the
    // condition holds or 5 seconds pass. The condition is tested once more at the end, so a
    // success right at the deadline still counts.
    auto pump = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            host.update();
            guest.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    // The host must be in the room before the guest connects, so that the order of joining does
    // not depend on timing. B's token is used here, which ties the host's slot to account B.
    host.connect("127.0.0.1", relayPort, startedB["params"]["token"].get<int32_t>());
    ASSERT_TRUE(pump([&] { return host.local_player() != nullptr; }));
    guest.connect("127.0.0.1", relayPort, startedA["params"]["token"].get<int32_t>());
    ASSERT_TRUE(pump([&] { return guest.local_player() != nullptr; }));
    const int hostSlot = host.local_player()->id, guestSlot = guest.local_player()->id;
    ASSERT_EQ(host.players_total(), 2);

    // The purchase goes to the backend over the WebSocket and reaches the host through the relay.
    // Seeing the host's own slot in it shows that account B was linked to the right player.
    EXPECT_EQ(b.Call("game.purchase", {{"item", "resurrect"}})["result"], true);
    ASSERT_TRUE(pump([&] { return !transactions.empty(); }));
    EXPECT_EQ(transactions, std::vector<std::string>{std::to_string(hostSlot) + " resurrect"});

    // The two slots get different numbers, so results paid to the wrong account would show. The
    // guest's team is named as the winner, which makes A the one whose victories must rise.
    host.players()[hostSlot].kills = 1;
    host.players()[guestSlot].kills = 6;
    host.players()[guestSlot].deaths = 2;
    host.GameFinished(host.players()[guestSlot].team);
    ASSERT_TRUE(pump([&] { return host.game_ended(); }));

    auto scored = [](WsClient& c) {
        // B's respawn also sends a `user.updated`, with a kill count still at 0, so events are
        // skipped until one has kills in it. The result is null if the events stop before that.
        for (json e = c.WaitEvent("user.updated"); !e.is_null(); e = c.WaitEvent("user.updated")) {
            if (e["params"]["player_info"]["kill_count"] != 0) return e["params"]["player_info"];
        }
        return json();
    };
    const json afterA = scored(a), afterB = scored(b);
    EXPECT_EQ(afterA["kill_count"], 6);
    EXPECT_EQ(afterA["death_count"], 2);
    EXPECT_EQ(afterA["total_victories"], aInfo["total_victories"].get<int>() + 1);
    EXPECT_EQ(afterB["kill_count"], 1);
    EXPECT_EQ(afterB["total_victories"], bInfo["total_victories"]);
    // The respawn cost B one nano, and the battle result gives none back.
    EXPECT_EQ(afterB["currency_nano"], bInfo["currency_nano"].get<int>() - 1);
}

// Runs the kill test once for each store kind. The tests above that use plain TEST run once, with
// SQLite where they need a database.
INSTANTIATE_TEST_SUITE_P(Stores, BackendKillTest, ::testing::Values(StoreKind::Sqlite, StoreKind::Postgres),
                         StoreName);

}  // namespace
}  // namespace BackendTest
