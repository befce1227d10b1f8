/*
 * Checks the singleton base through a class that counts its constructions and destructions. One
 * object serves until Destroy, the next Instance builds another, and the destructor itself asks
 * for the instance to see what it gets.
 */
#include "tasks/singleton.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

class Probe final : public Util::Singleton<Probe> {
public:
    static inline int constructed = 0;
    static inline int destroyed = 0;
    static inline Probe* seenWhileDying = nullptr;

    ~Probe() override {
        ++destroyed;
        seenWhileDying = Instance();
    }

private:
    // The constructor is private, so the base needs this to build the object.
    friend class Util::Singleton<Probe>;
    Probe() { ++constructed; }
};

static_assert(!std::is_copy_constructible_v<Probe> && !std::is_copy_assignable_v<Probe>);
static_assert(std::has_virtual_destructor_v<Util::Singleton<Probe>>);

TEST(SingletonTest, CreatesOnFirstUseAndTearsDownThroughTheBase) {
    // The counters are static and would carry over if the test were repeated in one process.
    Probe::constructed = 0;
    Probe::destroyed = 0;
    Probe* first = Probe::Instance();
    EXPECT_EQ(Probe::Instance(), first);
    EXPECT_EQ(Probe::constructed, 1);

    Probe::Destroy();
    EXPECT_EQ(Probe::destroyed, 1);
    // Reached during its own teardown, the dying object answers; no second one is made.
    EXPECT_EQ(Probe::seenWhileDying, first);
    EXPECT_EQ(Probe::constructed, 1);

    Probe::Instance();
    EXPECT_EQ(Probe::constructed, 2);
    Probe::Destroy();
    EXPECT_EQ(Probe::destroyed, 2);

    Probe::Destroy();  // nothing left to tear down
    EXPECT_EQ(Probe::destroyed, 2);
}

}  // namespace
