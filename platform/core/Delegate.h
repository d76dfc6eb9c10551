#pragma once
// Comparable callbacks and multicast events. A delegate bound to an object's method (or to a free
// function) equals another bound to the same pair, so a listener can be removed by naming it again,
// the way the battle's subscribers unsubscribe. A callable without a name of its own takes a key.
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

template <class Signature>
class Delegate;

template <class... Args>
class Delegate<void(Args...)> {
public:
    Delegate() = default;

    template <class T>
    Delegate(T* object, void (T::*method)(Args...)) : target_(object), invoke_(&InvokeMethod<T>) {
        static_assert(sizeof(method) <= sizeof(method_));
        std::memcpy(method_, &method, sizeof(method));
    }

    Delegate(void (*function)(Args...)) : invoke_(&InvokeFunction) {
        std::memcpy(method_, &function, sizeof(function));
    }

    // `key` names the callable for removal; two delegates with the same key are equal.
    template <class F>
    requires std::is_invocable_v<F&, Args...> Delegate(const void* key, F&& callable)
        : target_(const_cast<void*>(key)), invoke_(&InvokeCallable), callable_(std::forward<F>(callable)) {}

    void operator()(Args... args) const { invoke_(*this, std::forward<Args>(args)...); }
    explicit operator bool() const { return invoke_ != nullptr; }

    bool operator==(const Delegate& o) const {
        return target_ == o.target_ && invoke_ == o.invoke_ &&
               std::memcmp(method_, o.method_, sizeof(method_)) == 0;
    }

private:
    using Invoker = void (*)(const Delegate&, Args...);

    template <class T>
    static void InvokeMethod(const Delegate& d, Args... args) {
        void (T::*method)(Args...);
        std::memcpy(&method, d.method_, sizeof(method));
        (static_cast<T*>(d.target_)->*method)(std::forward<Args>(args)...);
    }
    static void InvokeFunction(const Delegate& d, Args... args) {
        void (*function)(Args...);
        std::memcpy(&function, d.method_, sizeof(function));
        function(std::forward<Args>(args)...);
    }
    static void InvokeCallable(const Delegate& d, Args... args) { d.callable_(std::forward<Args>(args)...); }

    void* target_ = nullptr;
    Invoker invoke_ = nullptr;
    alignas(void*) unsigned char method_[2 * sizeof(void*)] = {};
    std::function<void(Args...)> callable_;
};

// A multicast event: listeners run in the order they were added; one added twice runs twice.
// A listener removed while the event runs is not called afterwards; one added while it runs waits
// for the next invocation. Invoking allocates nothing.
template <class... Args>
class Event {
public:
    using Listener = Delegate<void(Args...)>;

    void Add(Listener l) { entries_.push_back({std::move(l), true}); }

    // Removes the most recently added equal listener, as removing one of two equal subscriptions should.
    bool Remove(const Listener& l) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->live && it->listener == l) {
                if (depth_ > 0) {
                    it->live = false;
                    dirty_ = true;
                } else {
                    entries_.erase(std::next(it).base());
                }
                return true;
            }
        }
        return false;
    }

    void Invoke(Args... args) {
        ++depth_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            if (entries_[i].live) entries_[i].listener(args...);
        }
        if (--depth_ == 0 && dirty_) {
            std::erase_if(entries_, [](const Entry& e) { return !e.live; });
            dirty_ = false;
        }
    }

    int Count() const {
        int c = 0;
        for (auto& e : entries_) c += e.live ? 1 : 0;
        return c;
    }
    bool Empty() const { return Count() == 0; }
    void Clear() {
        if (depth_ > 0) {
            for (auto& e : entries_) e.live = false;
            dirty_ = true;
        } else {
            entries_.clear();
        }
    }

    Event& operator+=(Listener l) {
        Add(std::move(l));
        return *this;
    }
    Event& operator-=(const Listener& l) {
        Remove(l);
        return *this;
    }

private:
    struct Entry {
        Listener listener;
        bool live;
    };
    std::vector<Entry> entries_;
    int depth_ = 0;
    bool dirty_ = false;
};
