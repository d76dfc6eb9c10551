#pragma once
// The battle's publish/subscribe bus, keyed by event name. Seven channels, one per payload signature;
// the same name in two channels is two unrelated events, so a listener hears only what is raised with
// its own signature. The bus is the battle scene's single instance: it goes with the scene, and
// unsubscribing after that is a no-op that never brings it back.
#include "platform/core/Delegate.h"
#include "platform/core/GameObject.h"
#include "platform/core/SceneSingleton.h"
#include "platform/math/Vector.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace GamePlay {

class RobotBehaviour;

struct EventManagerDataBase {
    static constexpr std::string_view b_LocalPlayerRobotEnabled = "LocalPlayerRobotEnabled";
    static constexpr std::string_view i_i_AddScore = "AddScore";
    static constexpr std::string_view b_CreateGame = "CreateGame";
    static constexpr std::string_view mapLoaded = "MapLoaded";
    static constexpr std::string_view PreparingGame = "Preparing";  // defined, never raised
    static constexpr std::string_view StartGame = "StartGame";
    static constexpr std::string_view rb_int_SpawnRobot = "SpawnRobot";
    static constexpr std::string_view i_b_UpdatePlayerArray = "UpdatePlayersIdArray";
    static constexpr std::string_view si_si_Killing = "Killing";
    static constexpr std::string_view i_b_SpiritMode = "SpiritMode";
    static constexpr std::string_view EndGame = "EndGame";  // carries a bool
    static constexpr std::string_view LeaveGameScene = "LeaveGameScene";
    static constexpr std::string_view TreackingFound = "TreackingFound";
    static constexpr std::string_view b_RenderPlayer = "RenderPlayer";
    static constexpr std::string_view HostChange = "HostChange";
};

class EventManager : public SceneSingleton<EventManager> {
public:
    using NullListener = Delegate<void()>;
    using BoolListener = Delegate<void(bool)>;
    using IntBoolListener = Delegate<void(int, bool)>;
    using TwoIntListener = Delegate<void(int, int)>;
    using RobotListener = Delegate<void(RobotBehaviour*, int)>;
    using TwoStringListener = Delegate<void(const std::string&, int, const std::string&, int)>;
    using VectorListener = Delegate<void(Vector3)>;

    // The bus of the loaded scene; null (with one error line) when there is none. Instance() is the same
    // without the line.
    static EventManager* instance();

    static void StartListening(std::string_view eventName, NullListener listener);
    static void StartListening(std::string_view eventName, BoolListener listener);
    static void StartListening(std::string_view eventName, IntBoolListener listener);
    static void StartListening(std::string_view eventName, TwoIntListener listener);
    static void StartListening(std::string_view eventName, RobotListener listener);
    static void StartListening(std::string_view eventName, TwoStringListener listener);
    static void StartListening(std::string_view eventName, VectorListener listener);

    static void StopListening(std::string_view eventName, const NullListener& listener);
    static void StopListening(std::string_view eventName, const BoolListener& listener);
    static void StopListening(std::string_view eventName, const IntBoolListener& listener);
    static void StopListening(std::string_view eventName, const TwoIntListener& listener);
    static void StopListening(std::string_view eventName, const RobotListener& listener);
    static void StopListening(std::string_view eventName, const TwoStringListener& listener);
    static void StopListening(std::string_view eventName, const VectorListener& listener);

    // A component's method, with the channel taken from the method's signature.
    template <class T, class... A>
    static void StartListening(std::string_view eventName, T* object, void (T::*method)(A...)) {
        StartListening(eventName, Delegate<void(A...)>(object, method));
    }
    template <class T, class... A>
    static void StopListening(std::string_view eventName, T* object, void (T::*method)(A...)) {
        StopListening(eventName, Delegate<void(A...)>(object, method));
    }

    static void TriggerEvent(std::string_view eventName);
    static void TriggerEvent(std::string_view eventName, bool value);
    static void TriggerEvent(std::string_view eventName, int value, bool flag);
    static void TriggerEvent(std::string_view eventName, int first, int second);
    static void TriggerEvent(std::string_view eventName, RobotBehaviour* robot, int playerId);
    static void TriggerEvent(std::string_view eventName, const std::string& attackerName, int attackerTeam,
                             const std::string& killedName, int killedTeam);
    static void TriggerEvent(std::string_view eventName, Vector3 value);

    // Creates each dictionary that is still missing.
    void Init();

    template <class... A>
    using Dictionary = std::map<std::string, Event<A...>, std::less<>>;

    std::unique_ptr<Dictionary<>> eventDictionaryNull;
    std::unique_ptr<Dictionary<bool>> eventDictionaryBool;
    std::unique_ptr<Dictionary<int, bool>> eventDictionaryIntBool;
    std::unique_ptr<Dictionary<int, int>> eventDictionaryTwoInt;
    std::unique_ptr<Dictionary<RobotBehaviour*, int>> eventDictionaryRobotBehaviour;
    std::unique_ptr<Dictionary<const std::string&, int, const std::string&, int>> eventDictionaryTwoString;
    std::unique_ptr<Dictionary<Vector3>> eventDictionaryVector;

protected:
    void Awake() override;
};

}  // namespace GamePlay
