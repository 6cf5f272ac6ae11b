/*
 * Tests a three-slot exchange that passes curve tables from a writer to a reader: publish fills
 * the writer's slot and swaps it into the shared index with a flag of value 4 set, and acquire
 * takes the shared slot only when that flag is set, otherwise returning the slot it already holds.
 * The write, shared and read indices must always name slots 0, 1 and 2 once each, so the writer
 * never touches the reader's slot. The tests cover the starting layout, newest-wins between reads,
 * random interleavings and a real writer thread.
 */
#include "engine/CurveTableExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace
{
// Every entry equals the version, so any entry that differs from it shows a torn table.
VersionedTable tableOf(int version)
{
    VersionedTable t;
    t.table.fill((float) version);
    t.version = version;
    return t;
}

void expectDistinctIndices(const CurveTableExchange& x)
{
    // The low two bits of sharedIndex name the slot and the 4 bit marks an unread publish, so the
    // flag is masked off before the three indices are compared.
    const std::set<int> used { x.writeIndex, x.sharedIndex.load() & 3, x.readIndex };
    EXPECT_EQ(used, (std::set<int> { 0, 1, 2 }));
}
} // namespace

TEST(CurveTableExchange, StartsEmptyWithDistinctSlots)
{
    auto x = std::make_unique<CurveTableExchange>();
    EXPECT_EQ(x->sharedIndex.load(), 1);
    EXPECT_EQ(x->writeIndex, 0);
    EXPECT_EQ(x->readIndex, 2);
    const auto& slot = x->acquire();
    EXPECT_EQ(slot.version, 0);
    EXPECT_EQ(slot.table[0], 0.0f);
    EXPECT_EQ(slot.table[8192], 0.0f);
    EXPECT_EQ(&slot, &x->slots[2]);
}

TEST(CurveTableExchange, ReaderGetsTheNewestTableAndKeepsItsSlotUntilThen)
{
    auto x = std::make_unique<CurveTableExchange>();

    x->publish(tableOf(2));
    // The writer's slot 0 goes to shared with the flag set, and the writer takes the old shared
    // slot 1.
    EXPECT_EQ(x->sharedIndex.load(), 0 | 4);
    EXPECT_EQ(x->writeIndex, 1);
    EXPECT_EQ(x->acquire().version, 2);
    expectDistinctIndices(*x);

    // Nothing new: the same slot again.
    const auto* held = &x->acquire();
    EXPECT_EQ(held->version, 2);
    EXPECT_EQ(&x->acquire(), held);

    // Two publishes before the next block: the block gets the second.
    x->publish(tableOf(3));
    x->publish(tableOf(4));
    EXPECT_EQ(held->version, 2); // the writer never touched the reader's slot
    const auto& newest = x->acquire();
    EXPECT_EQ(newest.version, 4);
    EXPECT_EQ(newest.table[4096], 4.0f);
    expectDistinctIndices(*x);
}

TEST(CurveTableExchange, IndicesStayDistinctInAnyInterleaving)
{
    auto x = std::make_unique<CurveTableExchange>();
    juce::Random rng(1234);
    int version = 0, lastSeen = 0;

    for (int i = 0; i < 2000; ++i)
    {
        if (rng.nextBool())
            x->publish(tableOf(++version));
        else
        {
            const auto& slot = x->acquire();
            EXPECT_GE(slot.version, lastSeen);
            lastSeen = slot.version;
        }
        expectDistinctIndices(*x);
    }
}

// A writer thread publishes tables whose entries all equal their version; the
// reader must never see a torn table nor go back in time.
TEST(CurveTableExchange, ConcurrentReaderNeverSeesATornTable)
{
    auto x = std::make_unique<CurveTableExchange>();
    std::atomic<bool> done { false };
    constexpr int publishes = 3000;

    std::thread writer(
        [&]
        {
            for (int v = 1; v <= publishes; ++v)
                x->publish(tableOf(v));
            done = true;
        });

    int lastSeen = 0, torn = 0, backwards = 0;
    for (;;)
    {
        // done is read before acquire, so the pass that breaks acquires after the last publish and
        // must get table 3000.
        const bool finished = done.load();
        const auto& slot = x->acquire();
        const auto expected = (float) slot.version;
        // A step of 97 stops at 8148 and misses entry 8192, so back() is checked separately.
        for (size_t j = 0; j < slot.table.size(); j += 97)
            if (slot.table[j] != expected)
                ++torn;
        if (slot.table.back() != expected)
            ++torn;
        if (slot.version < lastSeen)
            ++backwards;
        lastSeen = slot.version;
        if (finished)
            break;
    }
    writer.join();

    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(x->acquire().version, publishes);
}
