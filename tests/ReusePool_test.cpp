// The pool that keeps a split's buffers from one split to the next.
#include "ReusePool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

struct Thing {
  int Value = 0;
  int Holders = 0;  // holders at once: 1 while lent, never more
};

// An object given back is the one lent next, with what its holder left in
// it; without one, a new one is made.
TEST(ReusePool, AnObjectGivenBackIsLentNextAsItWasLeft) {
  ReusePool<Thing> pool(2);
  const Thing* first = nullptr;
  {
    ReusePool<Thing>::Lease lease = pool.Take();
    first = lease.get();
    lease->Value = 7;
    ReusePool<Thing>::Lease other = pool.Take();
    EXPECT_NE(other.get(), first);
    EXPECT_EQ(other->Value, 0);
  }
  EXPECT_EQ(pool.Idle(), 2u);
  std::set<const Thing*> lent;
  std::vector<ReusePool<Thing>::Lease> leases;
  for (int i = 0; i < 3; ++i) leases.push_back(pool.Take());
  int sevens = 0;
  for (const auto& lease : leases) {
    lent.insert(lease.get());
    sevens += lease->Value == 7;
  }
  EXPECT_EQ(lent.size(), 3u);
  EXPECT_TRUE(lent.count(first));
  EXPECT_EQ(sevens, 1);
  EXPECT_EQ(pool.Idle(), 0u);
}

// However many are lent at once, at most Keep() stay idle; a lease moved
// from gives nothing back, and one moved over gives back what it held.
TEST(ReusePool, KeepsAtMostItsNumberAndGivesEachBackOnce) {
  ReusePool<Thing> pool(2);
  {
    std::vector<ReusePool<Thing>::Lease> leases;
    for (int i = 0; i < 5; ++i) leases.push_back(pool.Take());
  }
  EXPECT_EQ(pool.Idle(), 2u);
  {
    ReusePool<Thing>::Lease a = pool.Take();
    ReusePool<Thing>::Lease b = std::move(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(pool.Idle(), 1u);
    ReusePool<Thing>::Lease c = pool.Take();
    c = std::move(b);  // c's own goes back now
    EXPECT_EQ(pool.Idle(), 1u);
  }
  EXPECT_EQ(pool.Idle(), 2u);
  ReusePool<Thing>::Lease x = pool.Take();
  ReusePool<Thing>::Lease y = pool.Take();
  EXPECT_NE(x.get(), y.get());
}

// Threads taking and giving back at once never share an object (the
// sanitizer build sees any access of two at once).
TEST(ReusePool, EachObjectHasOneHolderAtATime) {
  ReusePool<Thing> pool(2);
  std::vector<std::jthread> threads;
  std::vector<int> clashes(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &clashes, t] {
      for (int i = 0; i < 2000; ++i) {
        ReusePool<Thing>::Lease lease = pool.Take();
        clashes[static_cast<std::size_t>(t)] += ++lease->Holders != 1;
        lease->Value += 1;
        --lease->Holders;
      }
    });
  }
  threads.clear();
  for (const int clash : clashes) EXPECT_EQ(clash, 0);
  EXPECT_LE(pool.Idle(), 2u);
}

}  // namespace
