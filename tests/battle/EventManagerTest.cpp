/*
 * Checks an event bus that is a component in a scene but is used through static calls with an
 * event name and a typed payload. A test subscribes methods of one Listener, raises events and
 * compares the strings those methods append to a shared list, so that payload, order and number of
 * calls all show. The fixture loads a scene with a bus and keeps the listener alive across scene
 * changes. The last two tests then move to a scene without a bus.
 */
#include "battle/match/EventManager.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace GamePlay {
namespace {

// Compared with the logged message, so the spelling here has to match it letter for letter.
constexpr const char* kMissingBus =
    "There needs to be one active EventManger script on a GameObject in your scene.";

// Has one handler for each payload signature. Each writes its arguments in a form of its own, such
// as 3>1 for two ints or 2+ for an id with true, so a mixed-up channel or swapped arguments change
// the text.
class Listener : public Component {
public:
    std::vector<std::string> heard;
    void OnNothing() { heard.push_back("none"); }
    void OnBool(bool v) { heard.push_back(v ? "true" : "false"); }
    void OnScore(int a, int b) { heard.push_back(std::to_string(a) + ">" + std::to_string(b)); }
    void OnKilling(const std::string& a, int ta, const std::string& k, int tk) {
        heard.push_back(a + std::to_string(ta) + k + std::to_string(tk));
    }
    void OnRobot(RobotBehaviour* r, int id) { heard.push_back((r ? "robot" : "null") + std::to_string(id)); }
    // Records x alone, cut to a whole number: 7.0 becomes 7.
    void OnVector(Vector3 v) { heard.push_back(std::to_string(static_cast<int>(v.x))); }
    void OnSpirit(int id, bool on) { heard.push_back(std::to_string(id) + (on ? "+" : "-")); }
};

class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::RegisterScene("BusScene",
                                    [] { GameObject::Create("Bus")->AddComponent<EventManager>(); });
        SceneManager::RegisterScene("NoBusScene", [] {});
        engine.LoadSceneNow("BusScene");
        // Listeners outlive the battle scenes here, as the long-lived controllers do.
        listener = GameObject::Create("listener")->AddComponent<Listener>();
        Object::DontDestroyOnLoad(listener);
    }
    Engine engine;
    Listener* listener = nullptr;
};

TEST_F(EventManagerTest, EachChannelDeliversItsPayloadInSubscriptionOrder) {
    using DB = EventManagerDataBase;
    EventManager::StartListening(DB::mapLoaded, listener, &Listener::OnNothing);
    EventManager::StartListening(DB::b_CreateGame, listener, &Listener::OnBool);
    EventManager::StartListening(DB::i_i_AddScore, listener, &Listener::OnScore);
    EventManager::StartListening(DB::si_si_Killing, listener, &Listener::OnKilling);
    EventManager::StartListening(DB::rb_int_SpawnRobot, listener, &Listener::OnRobot);
    EventManager::StartListening(DB::i_b_SpiritMode, listener, &Listener::OnSpirit);
    // A channel needs no entry in the database of names; a name first used here works as well.
    EventManager::StartListening("AnyVector", listener, &Listener::OnVector);

    EventManager::TriggerEvent(DB::mapLoaded);
    EventManager::TriggerEvent(DB::b_CreateGame, false);
    EventManager::TriggerEvent(DB::i_i_AddScore, 3, 1);
    EventManager::TriggerEvent(DB::si_si_Killing, std::string("Ann"), 0, std::string("Bob"), 1);
    // The cast names the payload type, which a bare nullptr would not. A null robot still has to
    // be delivered, giving null4.
    EventManager::TriggerEvent(DB::rb_int_SpawnRobot, static_cast<RobotBehaviour*>(nullptr), 4);
    EventManager::TriggerEvent(DB::i_b_SpiritMode, 2, true);
    EventManager::TriggerEvent("AnyVector", Vector3(7, 0, 0));
    // Each event has a single listener here, so the strings stand in the order of the raises.
    EXPECT_EQ(listener->heard,
              (std::vector<std::string>{"none", "false", "3>1", "Ann0Bob1", "null4", "2+", "7"}));
}

TEST_F(EventManagerTest, RaisingAnEventNobodyHearsDoesNothing) {
    LogCapture log;
    EventManager::TriggerEvent(EventManagerDataBase::StartGame);
    EventManager::TriggerEvent(EventManagerDataBase::HostChange);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(EventManagerTest, AListenerAddedTwiceIsCalledTwiceAndRemovedOneAtATime) {
    EventManager::StartListening(EventManagerDataBase::StartGame, listener, &Listener::OnNothing);
    EventManager::StartListening(EventManagerDataBase::StartGame, listener, &Listener::OnNothing);
    EventManager::TriggerEvent(EventManagerDataBase::StartGame);
    EXPECT_EQ(listener->heard.size(), 2u);
    // Takes away one of the two identical subscriptions. The count goes from 2 to 3 on the next
    // raise; removing both would leave it at 2.
    EventManager::StopListening(EventManagerDataBase::StartGame, listener, &Listener::OnNothing);
    EventManager::TriggerEvent(EventManagerDataBase::StartGame);
    EXPECT_EQ(listener->heard.size(), 3u);
}

TEST_F(EventManagerTest, ThePayloadSignatureIsPartOfTheChannel) {
    EventManager::StartListening(EventManagerDataBase::EndGame, listener, &Listener::OnBool);
    EventManager::TriggerEvent(EventManagerDataBase::EndGame);  // no payload: another channel
    EXPECT_TRUE(listener->heard.empty());
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, true);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"true"}));
}

TEST_F(EventManagerTest, UnsubscribingAfterTheBusIsGoneNeitherLogsNorRecreatesIt) {
    EventManager::StartListening(EventManagerDataBase::EndGame, listener, &Listener::OnBool);
    // The frame that follows carries out the change of scene, and the log is captured only
    // afterwards, so it holds nothing but what StopListening writes.
    SceneManager::LoadScene("NoBusScene");
    engine.RunFrame();
    LogCapture log;
    EventManager::StopListening(EventManagerDataBase::EndGame, listener, &Listener::OnBool);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(GameObject::FindObjectOfType<EventManager>(), nullptr);
}

TEST_F(EventManagerTest, AMissingBusIsReportedOnUse) {
    SceneManager::LoadScene("NoBusScene");
    engine.RunFrame();
    LogCapture log;
    EXPECT_EQ(EventManager::instance(), nullptr);
    EventManager::StartListening(EventManagerDataBase::StartGame, listener, &Listener::OnNothing);
    EventManager::TriggerEvent(EventManagerDataBase::StartGame);
    // One error for each use without a bus: instance, StartListening and TriggerEvent.
    EXPECT_EQ(log.Count(LogLevel::Error, kMissingBus), 3);
    EXPECT_TRUE(listener->heard.empty());

    // A new battle scene brings a new bus, found on first use, with empty channels.
    SceneManager::LoadScene("BusScene");
    engine.RunFrame();
    ASSERT_NE(EventManager::instance(), nullptr);
    EXPECT_NE(EventManager::instance()->eventDictionaryVector, nullptr);
}

}  // namespace
}  // namespace GamePlay
