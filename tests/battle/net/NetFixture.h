#pragma once
// A battle screen of its own for the match session, on a relay played by the test (loopback): the bus, the
// session, a recording stand-in for the match controller, the real score, battle report, modal window and
// back-to-menu action, and a countdown. The fixture connects the session as any member of any room.
#include "MessageText.h"

#include "battle/hud/ButtonUsageManager.h"
#include "battle/hud/ModalWindowManager.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/match/MatchCountdown.h"
#include "battle/net/ClientThing.h"
#include "battle/score/RequestGameFinish.h"
#include "battle/score/Score.h"
#include "tests/relay_net/ScriptedRelay.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"
#include "profile/PlayerInfoManager.h"
#include "relay_net/MyRelay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace NetTest {

using namespace GamePlay;

inline constexpr int32_t kToken = 918273645;
inline constexpr int32_t kAuth = 192837465;
inline constexpr const char* kScene = "NetTestScene";

// The match controller as the message layer sees it; the phase calls move the phase as the real one does.
class RecordingMatch : public Component, public IRobotServerControl, public ISyncGamePlay {
public:
    std::vector<std::string> calls;

    int CreateRobot(int playerId, const std::string& robotId, int teamId, const std::string& name, int skinId,
                    std::optional<int> spawnId) override {
        calls.push_back(fmt::format("CreateRobot {} {} team {} '{}' skin {} at {}", playerId, robotId, teamId,
                                    name, skinId, spawnId ? std::to_string(*spawnId) : "none"));
        return playerId;
    }
    int transforms = 0;
    bool countTransformsOnly = false;  // for a test that counts allocations
    void SyncRobotTransform(int playerId, RobotTransform t) override {
        ++transforms;
        if (!countTransformsOnly)
            calls.push_back(fmt::format("SyncRobotTransform {} {:g}", playerId, t.position.x));
    }
    void SyncShoot(int a, int b) override { calls.push_back(fmt::format("SyncShoot {}>{}", a, b)); }
    void SyncDamage(int a, int b, float d, float hp) override {
        calls.push_back(fmt::format("SyncDamage {}>{} {:g} hp {:g}", a, b, d, hp));
    }
    void SyncRocket(int a, float y, int b) override {
        calls.push_back(fmt::format("SyncRocket {}>{} {:g}", a, b, y));
    }
    void SyncAcceleration(int a) override { calls.push_back(fmt::format("SyncAcceleration {}", a)); }
    void SpawnRobot(int a, bool sync, std::optional<int> at) override {
        calls.push_back(fmt::format("SpawnRobot {} {} at {}", a, sync, at.value_or(-1)));
    }
    void RobotDied(int a, int b) override { calls.push_back(fmt::format("RobotDied {} by {}", a, b)); }
    void SyncRobotInfo(int a, float hp, int k, int d) override {
        calls.push_back(fmt::format("SyncRobotInfo {} hp {:g} {}/{}", a, hp, k, d));
    }
    void ChangRobotControl(int a, bool bot) override {
        calls.push_back(fmt::format("ChangRobotControl {} {}", a, bot ? "bot" : "human"));
    }
    void StartGameTimer() override {
        calls.push_back("StartGameTimer");
        GamePlayManager::GameStatus = GameStatusEnum::StartGame;
    }
    void RunGame() override {
        calls.push_back("RunGame");
        GamePlayManager::GameStatus = GameStatusEnum::GameRunning;
    }
    void SyncGameTimer(float timer) override { calls.push_back(fmt::format("SyncGameTimer {:g}", timer)); }
};

class TestCountdown : public Component, public IMatchCountdown {
public:
    float remaining = 0;
    void StartTimer(std::function<void()>, float seconds, const std::string&) override {
        remaining = seconds;
    }
    void StopTimer() override {}
    float RemainingTime() const override { return remaining; }
    void SetRemainingTime(float seconds) override { remaining = seconds; }

protected:
    void Awake() override { Offer(*this, *this); }
};

class RecordingSender : public Component, public IGameFinishSender {
public:
    int finishes = 0;
    int keepAlives = 0;
    bool SendGameFinish(const GameFinishRequest&, std::function<void(const std::string&)>) override {
        ++finishes;
        return true;
    }
    void SendKeepAlive() override { ++keepAlives; }
};

inline void BuildScene() {
    GameObject::Create("EventManager")->AddComponent<EventManager>();
    auto* session = GameObject::Create("ClientThing")->AddComponent<ClientThing>();
    GameObject::Create("Match")->AddComponent<RecordingMatch>();
    GameObject::Create("Score")->AddComponent<Score>();
    GameObject::Create("GameFinishReport")->AddComponent<GameFinishReport>();
    GameObject::Create("Countdown")->AddComponent<TestCountdown>();
    GameObject::Create("ButtonUsageManager")->AddComponent<ButtonUsageManager>();
    auto* window = GameObject::Create("Modal")->AddComponent<GameHUD::ModalWindowManager>();
    window->modal = GameObject::Create("Window");
    window->modal->SetActive(false);
    window->nameText = GameObject::Create("Name")->AddComponent<::Text>();
    window->buttonText = GameObject::Create("Button")->AddComponent<::Text>();
    window->infoText = GameObject::Create("Info")->AddComponent<::Text>();
    session->pingText = GameObject::Create("Ping")->AddComponent<::Text>();
}

struct Member {
    bool connected;
    uint8_t flags;
    uint8_t team;
    std::string name;
};

// Slots 0 (the host, team 0), 1 (a client, team 1) and 2 (a bot, team 0).
inline std::vector<Member> Room3() {
    return {{true, Player::Host, 0, "Alice"}, {true, 0, 1, "Bob"}, {true, Player::Bot, 0, "Bot 2"}};
}

struct Sent {
    uint16_t receiver;  // 0xFFFF: a client's message to the host
    std::string text;
    bool operator==(const Sent&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.receiver << ": " << s.text;
}

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::RegisterScene(kScene, &BuildScene);
        PlayerInfoManager* profile = PlayerInfoManager::inst();
        profile->singlePlayer = false;
        profile->gameStartedEventData = GameStartedEventData{};
        profile->gameStartedEventData->relay = RelayData{"127.0.0.1", peer.port()};
        profile->gameStartedEventData->token = kToken;
        ButtonUsageManager::OpenMainMenu = [this] { ++menus; };
    }
    void TearDown() override {
        ButtonUsageManager::OpenMainMenu = nullptr;
        for (const LogLine& line : log.Lines()) {
            EXPECT_EQ(line.text.find(std::to_string(kToken)), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find(std::to_string(kAuth)), std::string::npos) << line.text;
        }
    }

    // The battle screen up to its session's first frame, then "MapLoaded".
    void Load() {
        ASSERT_TRUE(engine.LoadSceneNow(kScene));
        engine.RunFrame();
        session = ClientThing::Instance();
        match = FindObjectOfType<RecordingMatch>();
        countdown = FindObjectOfType<TestCountdown>();
        GamePlayManager::GameStatus = GameStatusEnum::Waiting;
        EventManager::TriggerEvent(EventManagerDataBase::mapLoaded);
    }

    // Loads, connects and completes the handshake as member `localId` of `room`.
    void Connect(uint16_t localId, const std::vector<Member>& room, bool host) {
        Load();
        ASSERT_TRUE(RunUntil([&] { return session->myrelay != nullptr; }, 10));
        Handshake(localId, room, host);
        ASSERT_TRUE(RunUntil([] { return ClientThing::isConnected; }, 10));
        engine.RunFrames(2);  // the members' routines
        peer.PendingDatagrams();
        joinCalls = std::move(match->calls);
        match->calls.clear();
    }

    // The relay's side of one handshake on the relay client's current sockets, seating it as `localId`.
    void Handshake(uint16_t localId, const std::vector<Member>& room, bool host) {
        ASSERT_TRUE(peer.AcceptStream());
        std::optional<CrMessage> request;
        // After a lost link, what the old socket sent before may still be queued.
        ASSERT_TRUE(RunUntil(
            [&] {
                while ((request = peer.NextDatagram(0)))
                    if (request->method() == MethodCodes::CR_CONNECT_REQUEST) return true;
                return false;
            },
            30));
        EXPECT_EQ(request->token(), kToken);
        peer.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(4000);
        }));
        engine.RunFrames(3);
        std::optional<CrMessage> confirm = peer.NextFrame();
        ASSERT_TRUE(confirm);
        ASSERT_EQ(confirm->method(), MethodCodes::CR_CONNECT_CONFIRM);
        peer.SendDatagram(Confirmed(host, localId, room));
    }

    static Bytes Confirmed(bool host, uint16_t localId, const std::vector<Member>& room) {
        return Rc(ResponseCodes::RC_CONNECT_CONFIRMED, [&](WireWriter& w) {
            w.WriteByte(host ? 1 : 0);
            w.WriteShort(localId);
            w.WriteInt(kAuth);
            w.WriteShort(static_cast<uint16_t>(room.size()));
            for (const Member& m : room) {
                w.WriteByte(m.connected ? 1 : 0);
                w.WriteByte(m.flags);
                w.WriteByte(m.team);
                w.WriteString(m.name, RelayWire::NameSize);
            }
        });
    }

    // Runs frames until `done` holds, asking it once a frame.
    bool RunUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine.RunFrame();
        }
        return done();
    }

    // What the session sent since the last call, as the relay received it; pings left out unless asked.
    // The session's datagrams wait for the end of the frame; they are let go as that would.
    std::vector<Sent> Traffic(bool withPings = false) {
        if (session && session->myrelay) session->myrelay->Flush();
        std::vector<Sent> out;
        const MessageSource toClient{true, 0, 0xFFFF};
        for (const CrMessage& m : peer.PendingDatagrams()) {
            WireReader r = m.payload();
            uint16_t receiver = 0xFFFF;
            if (m.method() == MethodCodes::CR_SC_RELAY)
                receiver = r.ReadShort();
            else if (m.method() != MethodCodes::CR_CS_RELAY)
                continue;
            const std::span<const uint8_t> bytes(r.data() + r.cursor(), r.remaining());
            const MessageSource source =
                receiver == 0xFFFF
                    ? MessageSource{false, static_cast<uint16_t>(ClientThing::LocalPlayerId), 0xFFFF}
                    : toClient;
            std::string dropped;
            const std::optional<MatchMessage> message = ParseMatchMessage(bytes, source, &dropped);
            if (!message) {
                ADD_FAILURE() << "the session sent what it would not read: " << dropped;
                continue;
            }
            if (!withPings && std::holds_alternative<PingMessage>(*message)) continue;
            out.push_back({receiver, Describe(*message)});
        }
        return out;
    }

    // Relay bytes through the session's receive path, as if they had just arrived.
    void Deliver(const Bytes& bytes) { session->myrelay->ProcessDatagram(bytes.data(), bytes.size()); }

    // A message reaching the host from `sender`, or a client from the host.
    template <class Message>
    void FromClient(uint16_t sender, const Message& message) {
        Deliver(Relayed(ResponseCodes::RC_CS_MESSAGE, &sender, Encode(message)));
    }
    void FromHost(const std::vector<uint8_t>& bytes) {
        Deliver(Relayed(ResponseCodes::RC_SC_MESSAGE, nullptr, bytes));
    }
    static Bytes Relayed(ResponseCodes code, const uint16_t* sender, const std::vector<uint8_t>& bytes) {
        const Bytes b = Rc(code, [&](WireWriter& w) {
            if (sender) w.WriteShort(*sender);
            w.WriteBytes(bytes.data(), bytes.size());
        });
        return b;
    }

    Engine engine;
    ScriptedRelay peer;
    LogCapture log;
    ClientThing* session = nullptr;
    RecordingMatch* match = nullptr;
    TestCountdown* countdown = nullptr;
    std::vector<std::string> joinCalls;  // what the members joining did to the match controller
    int menus = 0;
};

}  // namespace NetTest
