#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolune {

// An open-addressing set of small trivially copyable keys: one allocation, no node per key, so
// the hundreds of thousands of lookups of one aggregation stay in cache. A default-constructed
// key marks an empty slot (`Hash::empty` tells one), so that a probe reads one place. A bit per
// quarter slot, set from other bits of each key's hash, turns most lookups of absent keys away
// before the table (megabytes at 250,000 keys) is read at all.
template <typename Key, typename Hash> class FlatHashSet
{
public:
    void reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // True when the key was not yet there.
    bool insert(const Key& key)
    {
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        const std::size_t hash = Hash()(key);
        std::size_t slot = hash & (m_slots.size() - 1);
        for (; !Hash::empty(m_slots[slot]); slot = (slot + 1) & (m_slots.size() - 1))
            if (m_slots[slot] == key)
                return false;
        m_slots[slot] = key;
        const std::size_t bit = filterBit(hash);
        m_filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
        ++m_size;
        return true;
    }

    // Starts reading the places an insert or a lookup of the key reads first, so that a loop
    // can ask for a key a few steps ahead of its use rather than wait for a table out of cache.
    void prefetch(const Key& key) const
    {
        if (m_slots.empty())
            return;
        const std::size_t hash = Hash()(key);
        startLoading(&m_slots[hash & (m_slots.size() - 1)]);
        startLoading(&m_filter[filterBit(hash) / 64]);
    }

    bool contains(const Key& key) const
    {
        if (m_size == 0)
            return false;
        const std::size_t hash = Hash()(key);
        const std::size_t bit = filterBit(hash);
        if ((m_filter[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0)
            return false;
        for (std::size_t slot = hash & (m_slots.size() - 1); !Hash::empty(m_slots[slot]);
             slot = (slot + 1) & (m_slots.size() - 1))
            if (m_slots[slot] == key)
                return true;
        return false;
    }

    void clear()
    {
        if (m_size == 0)
            return;
        // A large table left by one big input would make every later clear slow.
        if (m_slots.size() > 4096) {
            m_slots = {};
            m_filter = {};
        } else {
            std::fill(m_slots.begin(), m_slots.end(), Key{});
            std::fill(m_filter.begin(), m_filter.end(), std::uint64_t{0});
        }
        m_size = 0;
    }

    std::size_t size() const { return m_size; }

private:
    // GCC 12 drops a __builtin_prefetch that only some paths reach as dead code; an asm statement
    // stays.
    static void startLoading(const void* address)
    {
#ifdef __x86_64__
        asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
        __builtin_prefetch(address);
#endif
    }

    // The slots' indices come from the hash's low bits, the filter's from its high ones.
    std::size_t filterBit(std::size_t hash) const
    {
        return (hash >> 32) & (m_slots.size() * 4 - 1);
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Key> oldKeys(capacity, Key{});
        oldKeys.swap(m_slots);
        m_filter.assign(capacity * 4 / 64, 0);
        m_size = 0;
        for (const Key& key : oldKeys)
            if (!Hash::empty(key))
                insert(key);
    }

    std::vector<Key> m_slots;
    std::vector<std::uint64_t> m_filter;
    std::size_t m_size = 0;
};

} // namespace ferrolune
