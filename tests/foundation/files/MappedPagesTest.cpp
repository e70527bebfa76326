#include "foundation/files/MappedPages.h"

#include <gtest/gtest.h>
#include <set>
#include <utility>

// Pages given back are what the next takers get, as many as the pool keeps; pages of another size
// are not kept.
TEST(MappedPagesPool, GivesBackPagesToTheNextTakersUpToItsCount) {
    MappedPagesPool pool(8192, 0, 2);
    MappedPages a = pool.take(), b = pool.take(), c = pool.take();
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    EXPECT_EQ(a.size(), 8192u);
    const std::set<char*> kept{a.data(), b.data()};
    a.data()[8191] = 'x'; // written pages stay usable
    pool.giveBack(std::move(a));
    pool.giveBack(std::move(b));
    pool.giveBack(std::move(c)); // beyond the count: unmapped
    EXPECT_FALSE(a.ok());
    pool.giveBack(MappedPages(4096));

    MappedPages again1 = pool.take(), again2 = pool.take(), fresh = pool.take();
    EXPECT_EQ((std::set<char*>{again1.data(), again2.data()}), kept);
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(fresh.size(), 8192u);
    EXPECT_EQ(kept.count(fresh.data()), 0u);
}
