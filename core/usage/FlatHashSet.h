#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferrolune {

// An open-addressing set of small trivially copyable keys: one allocation, no node per key, so
// the hundreds of thousands of lookups of one aggregation stay in cache. A default-constructed
// key marks an empty slot (`Hash::empty` tells one), so that a probe reads one place.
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
        std::size_t slot = Hash()(key) & (m_slots.size() - 1);
        for (; !Hash::empty(m_slots[slot]); slot = (slot + 1) & (m_slots.size() - 1))
            if (m_slots[slot] == key)
                return false;
        m_slots[slot] = key;
        ++m_size;
        return true;
    }

    bool contains(const Key& key) const
    {
        if (m_size == 0)
            return false;
        for (std::size_t slot = Hash()(key) & (m_slots.size() - 1); !Hash::empty(m_slots[slot]);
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
        if (m_slots.size() > 4096)
            m_slots = {};
        else
            std::fill(m_slots.begin(), m_slots.end(), Key{});
        m_size = 0;
    }

    std::size_t size() const { return m_size; }

private:
    void rehash(std::size_t capacity)
    {
        std::vector<Key> oldKeys(capacity, Key{});
        oldKeys.swap(m_slots);
        m_size = 0;
        for (const Key& key : oldKeys)
            if (!Hash::empty(key))
                insert(key);
    }

    std::vector<Key> m_slots;
    std::size_t m_size = 0;
};

} // namespace ferrolune
