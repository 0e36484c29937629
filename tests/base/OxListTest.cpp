/*
 * Checks the pointer list, which keeps its entries in a ring buffer, and the stack, covering
 * order, capacity and errors. Small tests pin exact capacities and messages; the random ones apply
 * the same edits to the list and to a std::deque and compare the two. The entries are mostly
 * made-up pointer values that serve as labels. The generators have fixed seeds, so a failing step
 * number leads to the same state on the next run.
 */
#include "base/OxList.h"
#include "base/OxStack.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <vector>

namespace {

// Turns a number into a distinct pointer value to store and compare; it must never be
// dereferenced.
void* P(std::intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

std::vector<void*> Entries(const TOxList& list)
{
    std::vector<void*> v;
    for (std::int32_t i = 0; i < list.Count(); ++i)
        v.push_back(list.Get(i));
    return v;
}

// Any other exception type passes through to the test framework and fails the test there; the
// message must be the same for each operation that uses this helper.
void ExpectIndexError(const std::function<void()>& f)
{
    try {
        f();
        ADD_FAILURE() << "expected EListError";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds.");
    }
}

TEST(OxList, GrowthSequence)
{
    TOxList list;
    EXPECT_EQ(list.Add(P(1)), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Capacity(), 4);
    std::vector<std::int32_t> seen{4};
    // With the entry above this makes 119, one more than a capacity of 118 holds, so the last
    // growth is reached. The steps are 4 from 4 and 8, 16 from 12 up to 60, then a quarter rounded
    // down: 76 + 19 = 95, 95 + 23 = 118, 118 + 29 = 147.
    for (int i = 1; i < 119; ++i) {
        list.Add(P(i + 1));
        if (list.Capacity() != seen.back())
            seen.push_back(list.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));

    TOxList sixtyFive;
    for (int i = 0; i < 65; ++i)
        sixtyFive.Add(P(i));
    EXPECT_EQ(sixtyFive.Capacity(), 76);
}

TEST(OxList, BoundsAreCheckedAndNothingChangesOnFailure)
{
    TOxList list;
    list.Add(P(1));
    list.Add(P(2));
    const auto before = Entries(list);
    // With two entries, Insert accepts 0 to 2 and the other index calls 0 to 1; a capacity may not
    // fall below the count or exceed MaxListSize.
    ExpectIndexError([&] { list.Insert(3, P(9)); });
    ExpectIndexError([&] { list.Insert(-1, P(9)); });
    ExpectIndexError([&] { list.Get(2); });
    ExpectIndexError([&] { list.Put(-1, P(9)); });
    ExpectIndexError([&] { list.Delete(2); });
    ExpectIndexError([&] { list.SetCapacity(1); });
    ExpectIndexError([&] { list.SetCapacity(MaxListSize + 1); });
    ExpectIndexError([&] { list.SetCount(-1); });
    EXPECT_EQ(Entries(list), before);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.Get(1), P(2));
    list.Insert(2, P(3)); // Insert(Count) appends
    EXPECT_EQ(list.Last(), P(3));
}

TEST(OxList, RemoveTakesTheLowerOccurrence)
{
    TOxList list;
    for (auto n : {1, 2, 1, 3})
        list.Add(P(n));
    EXPECT_EQ(list.Remove(P(1)), 0);
    EXPECT_EQ(Entries(list), (std::vector<void*>{P(2), P(1), P(3)}));
    EXPECT_EQ(list.Remove(P(7)), -1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(OxList, SetCountAndClear)
{
    TOxList list;
    list.SetCount(10);
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(Entries(list), std::vector<void*>(10, nullptr));
    // Lowering the count leaves the capacity at 10, unlike Delete, which may halve it. Clear gives
    // up the room as well.
    list.SetCount(2);
    EXPECT_EQ(list.Capacity(), 10);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.List(), nullptr);
}

TEST(OxList, ShrinkRule)
{
    struct Case
    {
        std::int32_t capacity, count, deleteIndex, capacityAfter;
    } cases[] = {
        {8, 4, 0, 4},   // Count 3 < Half 4
        {16, 9, 3, 16}, // Half 8 is not greater than Count 8
        {16, 8, 7, 8},  // Half 8 > Count 7
        {1, 1, 0, 1},   // Half 0
    };
    for (const auto& c : cases) {
        TOxList list;
        // Set ahead of the Adds, which then fit without growing, so only Delete can change the
        // capacity.
        list.SetCapacity(c.capacity);
        for (int i = 0; i < c.count; ++i)
            list.Add(P(i + 1));
        list.Delete(c.deleteIndex);
        EXPECT_EQ(list.Capacity(), c.capacityAfter) << c.capacity << "/" << c.count;
    }
}

// Random operations against a model: the ring buffer must behave as a plain array.
TEST(OxList, MatchesAPlainArrayUnderRandomEdits)
{
    std::mt19937 rng(7);
    TOxList list;
    std::deque<void*> model;
    for (int step = 0; step < 20000; ++step) {
        const int op = int(rng() % 6);
        const auto n = static_cast<std::int32_t>(model.size());
        if (op <= 1) {
            // There are n + 1 choices, so the position may equal n, which appends, and an empty
            // list gives a divisor of 1.
            const std::int32_t at = std::int32_t(rng() % std::uint32_t(n + 1));
            list.Insert(at, P(step + 1));
            model.insert(model.begin() + at, P(step + 1));
        } else if (op == 2) {
            list.Add(P(step + 1));
            model.push_back(P(step + 1));
        } else if (n > 0) {
            const std::int32_t at = op == 3 ? 0 : std::int32_t(rng() % std::uint32_t(n));
            list.Delete(at);
            model.erase(model.begin() + at);
        }
        ASSERT_EQ(list.Count(), std::int32_t(model.size()));
        ASSERT_LE(list.Count(), list.Capacity());
        if (step % 97 == 0) {
            ASSERT_EQ(Entries(list), std::vector<void*>(model.begin(), model.end()));
            // List() has to show entry i at raw[i], even when the ring had wrapped round the end
            // of its buffer.
            void** raw = list.List();
            for (std::int32_t i = 0; i < list.Count(); ++i)
                ASSERT_EQ(raw[i], model[std::size_t(i)]);
        }
    }
}

// Short lists, whose entries sit inside the object, with the capacity and the count also set
// directly: a ring that wraps must keep its order when it is given more (or less) room.
TEST(OxList, SetCapacityAndSetCountKeepTheOrderOfAShortRing)
{
    std::mt19937 rng(5);
    TOxList list;
    std::deque<void*> model;
    for (int step = 0; step < 20000; ++step) {
        const auto n = static_cast<std::int32_t>(model.size());
        const int op = int(rng() % 6);
        // From six entries on, operations 0 and 1 fall through to the last branch and delete
        // instead, so the list never holds more than six.
        if (op == 0 && n < 6) {
            list.Insert(0, P(step + 1));
            model.push_front(P(step + 1));
        } else if (op == 1 && n < 6) {
            list.Add(P(step + 1));
            model.push_back(P(step + 1));
        } else if (op == 2 && n > 0) {
            list.Delete(0);
            model.pop_front();
        } else if (op == 3) {
            // From n to n + 3: the ring may get a tight fit, down to capacity 0 for an empty list,
            // or spare room.
            const std::int32_t capacity = n + std::int32_t(rng() % 4);
            list.SetCapacity(capacity);
            ASSERT_EQ(list.Capacity(), capacity);
        } else if (op == 4) {
            const std::int32_t count = std::int32_t(rng() % 7);
            list.SetCount(count);
            model.resize(std::size_t(count), nullptr);
        } else if (n > 0) {
            const std::int32_t at = std::int32_t(rng() % std::uint32_t(n));
            list.Delete(at);
            model.erase(model.begin() + at);
        }
        ASSERT_EQ(Entries(list), std::vector<void*>(model.begin(), model.end())) << "step " << step;
    }
}

// A long list that grows and then shrinks, edited at both ends and inside, so that
// buffers far beyond the inline slots are resized while their ring wraps and while it
// starts past the part a shrink keeps. Capacity follows the rules at every step.
TEST(OxList, ResizingKeepsOrderWhereverTheRingStarts)
{
    std::mt19937 rng(11);
    TOxList list;
    std::deque<void*> model;
    std::int32_t capacity = 0;
    for (int step = 0; step < 60000; ++step) {
        const auto n = static_cast<std::int32_t>(model.size());
        const bool growing = step < 30000;
        const int op = int(rng() % 8);
        // Five of eight operations insert while growing and two of eight afterwards: about a
        // quarter of an entry gained a step, some 7500 in 30000 steps, then half an entry lost a
        // step, so the list is near empty for roughly the last 15000.
        if (growing ? op < 5 : op < 2) {
            // Add, or insert near the front (which moves the ring's start back).
            const std::int32_t at = op % 2 == 0 ? n : std::int32_t(rng() % std::uint32_t(std::min(n, 3) + 1));
            if (n == capacity)
                capacity += OxGrowthStep(capacity);
            list.Insert(at, P(step + 1));
            model.insert(model.begin() + at, P(step + 1));
        } else if (n > 0) {
            // Mostly from the front, as a tree empties a child list.
            const std::int32_t at = op % 3 == 0 ? n - 1 : op % 3 == 1 ? 0 : std::int32_t(rng() % std::uint32_t(n));
            list.Delete(at);
            model.erase(model.begin() + at);
            // n is still the count from before the Delete. With capacity 8 and n = 4, half is 4
            // and 3 remain, so it becomes 4; capacity 1 has half 0 and stays.
            if (capacity / 2 > n - 1)
                capacity /= 2;
        }
        ASSERT_EQ(list.Count(), std::int32_t(model.size()));
        ASSERT_EQ(list.Capacity(), capacity) << "step " << step;
        if (step % 331 == 0 || n < 8) {
            ASSERT_EQ(Entries(list), std::vector<void*>(model.begin(), model.end())) << "step " << step;
        }
    }
    void** raw = list.List();
    for (std::int32_t i = 0; i < list.Count(); ++i)
        ASSERT_EQ(raw[i], model[std::size_t(i)]);
}

TEST(OxList, TypedView)
{
    int a = 1, b = 2;
    TOxList list;
    list.Add(&a);
    list.Add(&b);
    int sum = 0;
    for (int* p : TOxListOf<int>(list))
        sum += *p;
    EXPECT_EQ(sum, 3);
    EXPECT_EQ(TOxListOf<int>(list)[1], &b);
}

TEST(OxStack, LastInFirstOutAndErrors)
{
    TOxStack stack;
    try {
        stack.Pop();
        // FAIL returns from the test, so the catch block is entered only through Pop's own
        // exception.
        FAIL();
    } catch (const EOxStackError& e) {
        EXPECT_STREQ(e.what(), "OxStack is empty.");
    }
    stack.Push(P(1));
    stack.Push(P(2));
    EXPECT_EQ(stack.Capacity(), 4);
    EXPECT_EQ(stack.Pop(), P(2));
    EXPECT_EQ(stack.Pop(), P(1));
    EXPECT_TRUE(stack.Empty());
    EXPECT_EQ(stack.Capacity(), 1); // 4 -> 2 -> 1: each pop that leaves it under half full halves it

    stack.Push(P(3));
    try {
        stack.SetCapacity(0);
        FAIL();
    } catch (const EOxStackError& e) {
        EXPECT_STREQ(e.what(), "Invalid OxStack capacity.");
    }
    EXPECT_THROW(stack.SetCapacity(MaxListSize + 1), EOxStackError);
}

TEST(OxStack, CapacityOneKeepsItsSlotAfterThePop)
{
    TOxStack stack;
    stack.SetCapacity(1);
    stack.Push(P(1));
    // Half of 1 is 0, which is not greater than the count of 0, so the halving rule does not
    // apply.
    stack.Pop();
    EXPECT_EQ(stack.Capacity(), 1);
}

} // namespace
