/*
 * Routes battle events from those who raise them to those who listen. Each payload signature has
 * its own map from event name to listeners, and the static calls find the scene's bus and pick the
 * map by overload. Subscribing creates a missing entry, while unsubscribing and raising only look
 * one up. Init has to run before any of this, because the maps are used without a null check.
 */
#include "EventManager.h"

#include "platform/core/Log.h"

namespace GamePlay {

namespace {

// Names are compared as string_view, which the map's std::less<> allows; a std::string is built
// only for a name's first listener.
template <class Dict, class Listener>
void Add(std::unique_ptr<Dict>& dict, std::string_view name, Listener&& listener) {
    auto it = dict->find(name);
    if (it == dict->end()) it = dict->emplace(std::string(name), typename Dict::mapped_type{}).first;
    it->second.Add(std::forward<Listener>(listener));
}

template <class Dict, class Listener>
void Remove(std::unique_ptr<Dict> EventManager::*field, std::string_view name, const Listener& listener) {
    // The claimed bus only: a bus torn down with its scene must not be searched for (or recreated).
    EventManager* bus = EventManager::Instance();
    if (!bus) return;
    auto& dict = bus->*field;
    // The entry stays in the map even when its last listener leaves.
    if (auto it = dict->find(name); it != dict->end()) it->second.Remove(listener);
}

// Raising a name nobody has subscribed to in this channel does nothing and logs nothing. A missing
// bus does log, because the lookup goes through instance().
template <class Dict, class... A>
void Raise(std::unique_ptr<Dict> EventManager::*field, std::string_view name, A&&... payload) {
    EventManager* bus = EventManager::instance();
    if (!bus) return;
    auto& dict = bus->*field;
    if (auto it = dict->find(name); it != dict->end()) it->second.Invoke(std::forward<A>(payload)...);
}

}  // namespace

EventManager* EventManager::instance() {
    if (EventManager* bus = Instance()) return bus;
    Debug::LogError("There needs to be one active EventManger script on a GameObject in your scene.");
    return nullptr;
}

// The maps must exist before the first subscription, so they are made as the component wakes.
void EventManager::Awake() { Init(); }

// Existing maps are kept, so a second call loses no listeners.
void EventManager::Init() {
    if (!eventDictionaryNull) eventDictionaryNull = std::make_unique<Dictionary<>>();
    if (!eventDictionaryBool) eventDictionaryBool = std::make_unique<Dictionary<bool>>();
    if (!eventDictionaryIntBool) eventDictionaryIntBool = std::make_unique<Dictionary<int, bool>>();
    if (!eventDictionaryTwoInt) eventDictionaryTwoInt = std::make_unique<Dictionary<int, int>>();
    if (!eventDictionaryRobotBehaviour)
        eventDictionaryRobotBehaviour = std::make_unique<Dictionary<RobotBehaviour*, int>>();
    if (!eventDictionaryTwoString)
        eventDictionaryTwoString =
            std::make_unique<Dictionary<const std::string&, int, const std::string&, int>>();
    if (!eventDictionaryVector) eventDictionaryVector = std::make_unique<Dictionary<Vector3>>();
}

// Writes the subscribe and unsubscribe pair for one channel. A new channel also needs its listener
// alias, its map, a line in Init and a TriggerEvent overload.
#define BRASMORIA_BUS_CHANNEL(Listener, field)                                               \
    void EventManager::StartListening(std::string_view eventName, Listener listener) {       \
        if (EventManager* bus = instance()) Add(bus->field, eventName, std::move(listener)); \
    }                                                                                        \
    void EventManager::StopListening(std::string_view eventName, const Listener& listener) { \
        Remove(&EventManager::field, eventName, listener);                                   \
    }

BRASMORIA_BUS_CHANNEL(NullListener, eventDictionaryNull)
BRASMORIA_BUS_CHANNEL(BoolListener, eventDictionaryBool)
BRASMORIA_BUS_CHANNEL(IntBoolListener, eventDictionaryIntBool)
BRASMORIA_BUS_CHANNEL(TwoIntListener, eventDictionaryTwoInt)
BRASMORIA_BUS_CHANNEL(RobotListener, eventDictionaryRobotBehaviour)
BRASMORIA_BUS_CHANNEL(TwoStringListener, eventDictionaryTwoString)
BRASMORIA_BUS_CHANNEL(VectorListener, eventDictionaryVector)
#undef BRASMORIA_BUS_CHANNEL

void EventManager::TriggerEvent(std::string_view eventName) {
    Raise(&EventManager::eventDictionaryNull, eventName);
}

void EventManager::TriggerEvent(std::string_view eventName, bool value) {
    Raise(&EventManager::eventDictionaryBool, eventName, value);
}

// The argument types alone choose the channel: (name, 3, true) arrives here, but (name, 3, 1) goes
// to the two-int channel, where these listeners never hear it.
void EventManager::TriggerEvent(std::string_view eventName, int value, bool flag) {
    Raise(&EventManager::eventDictionaryIntBool, eventName, value, flag);
}

void EventManager::TriggerEvent(std::string_view eventName, int first, int second) {
    Raise(&EventManager::eventDictionaryTwoInt, eventName, first, second);
}

void EventManager::TriggerEvent(std::string_view eventName, RobotBehaviour* robot, int playerId) {
    Raise(&EventManager::eventDictionaryRobotBehaviour, eventName, robot, playerId);
}

// Listeners receive references to the caller's strings, so one that keeps a name has to copy it.
void EventManager::TriggerEvent(std::string_view eventName, const std::string& attackerName, int attackerTeam,
                                const std::string& killedName, int killedTeam) {
    Raise(&EventManager::eventDictionaryTwoString, eventName, attackerName, attackerTeam, killedName,
          killedTeam);
}

void EventManager::TriggerEvent(std::string_view eventName, Vector3 value) {
    Raise(&EventManager::eventDictionaryVector, eventName, value);
}

}  // namespace GamePlay
