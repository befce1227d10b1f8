/*
 * Checks the order store through its public calls, on a database file in a temporary folder that
 * gtest sets up anew for each test. orderOf makes a sample order, createOrder returns its number,
 * and that number leads through scanning, paying and reading back. Two of the tests open a second
 * connection to the same file, to show that both work on one shared state.
 */
#include "devstore/store_db.h"

#include "service/order_records.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using devstore::PayOutcome;
using devstore::StoreDb;
using devstore::StoredOrder;

// The plugins stand out of id order, 7 before 3, so a store that sorted them on the way would be
// noticed. The status is not set here; a new order is expected to read back as 0.
StoredOrder orderOf(const std::string& hwid, int32_t gameId) {
    StoredOrder order;
    order.hwid = hwid;
    order.channel = "main";
    order.game = {gameId, "game"};
    order.version = {gameId == kMembershipGameId ? 0 : 1, "version"};
    order.plugins = {{7, "seven"}, {3, "three"}};
    order.payby = 1;
    order.price = 10.5;
    return order;
}

class StoreDbTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    std::string error;
    // Members are initialised in the order they are declared, so dir and error must stay above db,
    // which uses both. Destruction runs backwards: the connection goes before its folder does.
    std::unique_ptr<StoreDb> db = StoreDb::open(dir.path() / "store.db", error);
};

TEST_F(StoreDbTest, AnOrderReadsBackAsItWasStored) {
    ASSERT_TRUE(db) << error;
    const auto number = db->createOrder(orderOf("h1", 5));
    ASSERT_TRUE(number);
    const auto order = db->findOrder(*number);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->game.id, 5);
    ASSERT_EQ(order->plugins.size(), 2u);
    EXPECT_EQ(order->plugins[0].id, 7);
    EXPECT_EQ(order->plugins[1].name, "three");
    EXPECT_EQ(order->status, 0);
    // A number with one more digit is another number: neither a prefix nor SQL text in its place
    // may find the order.
    EXPECT_FALSE(db->findOrder(*number + "0"));
    EXPECT_FALSE(db->findOrder("' OR 1=1 --"));
}

TEST_F(StoreDbTest, PayingIsOnceAndAPaidMembershipMakesAMember) {
    ASSERT_TRUE(db) << error;
    const auto game = db->createOrder(orderOf("h1", 5));
    const auto vip = db->createOrder(orderOf("h1", kMembershipGameId));
    ASSERT_TRUE(game && vip);

    EXPECT_TRUE(db->markScanned(*game));
    EXPECT_EQ(db->findOrder(*game)->status, 1);
    EXPECT_EQ(db->markPaid(*game), PayOutcome::Paid);
    EXPECT_EQ(db->markPaid(*game), PayOutcome::AlreadyPaid);
    // Scanning a paid order succeeds but does not take it back: the status stays 2 (paid), not 1
    // (scanned).
    EXPECT_TRUE(db->markScanned(*game));
    EXPECT_EQ(db->findOrder(*game)->status, 2);
    EXPECT_TRUE(db->hasPaidOrder("h1", 5, 1));
    EXPECT_FALSE(db->hasPaidOrder("h2", 5, 1));
    // The membership order exists by now but is unpaid, and the paid one is for a game, so neither
    // makes a member yet.
    EXPECT_FALSE(db->isMember("h1"));

    EXPECT_EQ(db->markPaid(*vip), PayOutcome::Paid);
    EXPECT_TRUE(db->isMember("h1"));
    EXPECT_EQ(db->markPaid("nothing"), PayOutcome::UnknownOrder);
    EXPECT_FALSE(db->markScanned("nothing"));
}

TEST_F(StoreDbTest, ASecondConnectionSeesAndMakesTheSameOrders) {
    ASSERT_TRUE(db) << error;
    auto other = StoreDb::open(dir.path() / "store.db", error);
    ASSERT_TRUE(other) << error;
    const auto number = db->createOrder(orderOf("h1", 5));
    ASSERT_TRUE(number);
    EXPECT_EQ(other->markPaid(*number), PayOutcome::Paid);
    EXPECT_EQ(db->findOrder(*number)->status, 2);

    // Orders made at once from both connections all get numbers of their own.
    std::vector<std::string> numbers[2];
    // Each thread appends to a vector of its own, and both are read only after the joins, so no
    // lock is needed. A failed creation is kept as an empty string.
    std::thread a([&] {
        for (int i = 0; i < 20; ++i)
            numbers[0].push_back(db->createOrder(orderOf("h2", 1)).value_or(""));
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i)
            numbers[1].push_back(other->createOrder(orderOf("h2", 1)).value_or(""));
    });
    a.join();
    b.join();
    std::set<std::string> unique(numbers[0].begin(), numbers[0].end());
    unique.insert(numbers[1].begin(), numbers[1].end());
    EXPECT_EQ(unique.size(), 40u);
    // The size alone would miss a single failure: 39 numbers and one empty string also make 40
    // entries.
    EXPECT_FALSE(unique.contains(""));
    EXPECT_EQ(db->ordersOf("h2").size(), 40u);
}

// A file taken off the lists from one connection (the withdraw command beside a running store) is off
// them for the other, until it is listed again; doing either twice does no harm.
TEST_F(StoreDbTest, AFileTakenOffTheListsIsOffForEveryConnectionUntilListedAgain) {
    ASSERT_TRUE(db) << error;
    auto other = StoreDb::open(dir.path() / "store.db", error);
    ASSERT_TRUE(other) << error;
    EXPECT_TRUE(db->unlistedFiles().empty());
    EXPECT_TRUE(other->setFileListed("a.bin", false));
    EXPECT_TRUE(other->setFileListed("a.bin", false));
    EXPECT_TRUE(other->setFileListed("b.bin", false));
    EXPECT_EQ(db->unlistedFiles(), (std::set<std::string>{"a.bin", "b.bin"}));
    EXPECT_TRUE(db->setFileListed("a.bin", true));
    EXPECT_TRUE(db->setFileListed("a.bin", true));
    EXPECT_EQ(other->unlistedFiles(), std::set<std::string>{"b.bin"});
}

}  // namespace
