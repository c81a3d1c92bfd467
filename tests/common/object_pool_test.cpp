// The pool lends each object to one borrower at a time and keeps what comes back; worker
// threads that borrowed end cleanly (the Windows run of these tests shows the last).

#include "common/object_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace kao {
namespace {

TEST(ObjectPool, LendsOneObjectToOneBorrowerAndKeepsWhatComesBack)
{
    std::atomic<int> made{0};
    struct Thing {
        std::vector<int> held;
        std::atomic<int> borrowers{0};
    };
    ObjectPool<Thing> pool([&] {
        ++made;
        return std::make_unique<Thing>();
    });
    {
        auto a = pool.take();
        auto b = pool.take();
        EXPECT_NE(&*a, &*b) << "two borrowers at once, two objects";
        a->held.push_back(7);
    }
    EXPECT_EQ(made, 2);
    auto again = pool.take();
    EXPECT_EQ(made, 2) << "an object given back is lent again";

    // Threads borrow at once and end: no object is shared, none lost, none made beyond need.
    std::atomic<int> sharing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto lease = pool.take();
                if (lease->borrowers.fetch_add(1) != 0) ++sharing;
                lease->held.push_back(i);
                lease->held.pop_back();
                lease->borrowers.fetch_sub(1);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(sharing, 0);
    EXPECT_LE(made, 2 + 8);
}

}  // namespace
}  // namespace kao
