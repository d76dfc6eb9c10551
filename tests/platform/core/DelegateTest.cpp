/*
 * Checks what makes two delegates equal, and how an Event orders its listeners and copes with
 * changes to them while it runs.
 */
#include "platform/core/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listener {
    std::vector<int>* out;
    int id;
    // Encodes who was called with what: listener 1 given 5 records 105.
    void On(int v) { out->push_back(id * 100 + v); }
    void Other(int v) { out->push_back(-v); }
};

TEST(DelegateTest, EqualityNamesTheObjectAndTheMethod) {
    std::vector<int> out;
    Listener a{&out, 1}, b{&out, 2};
    using D = Delegate<void(int)>;
    EXPECT_TRUE(D(&a, &Listener::On) == D(&a, &Listener::On));
    EXPECT_FALSE(D(&a, &Listener::On) == D(&b, &Listener::On));
    EXPECT_FALSE(D(&a, &Listener::On) == D(&a, &Listener::Other));
    int key = 0;
    // The two lambdas have different types, so equality rests on the key's address alone.
    EXPECT_TRUE(D(&key, [](int) {}) == D(&key, [](int) {}));
}

TEST(EventTest, OrderDuplicatesAndRemovalDuringInvoke) {
    std::vector<int> out;
    Listener a{&out, 1}, b{&out, 2};
    Event<int> e;
    e += {&a, &Listener::On};
    e += {&b, &Listener::On};
    e += {&a, &Listener::On};
    e.Invoke(5);
    EXPECT_EQ(out, (std::vector<int>{105, 205, 105}));

    out.clear();
    // Of two equal listeners the one added last goes, which leaves a before b.
    e -= {&a, &Listener::On};  // one of the two
    e.Invoke(1);
    EXPECT_EQ(out, (std::vector<int>{101, 201}));

    // A listener that removes another one while the event runs: the removed one is not called.
    out.clear();
    Event<int> f;
    f.Add(Delegate<void(int)>(&f, [&](int v) {
        out.push_back(v);
        f.Remove({&b, &Listener::On});
        // A listener added during Invoke waits for the next one: the first call records only 3,
        // the second 4 and then -4.
        f.Add({&a, &Listener::Other});
    }));
    f.Add({&b, &Listener::On});
    f.Invoke(3);
    EXPECT_EQ(out, (std::vector<int>{3}));
    out.clear();
    f.Invoke(4);
    EXPECT_EQ(out, (std::vector<int>{4, -4}));
}

}  // namespace
