#pragma once

#include "core/sessions/common/FileIdentity.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <utility>

namespace ferrolune {

// What a reader learnt from each file it parsed, kept between reads and trusted only while the
// file's identity is the same. Holds facts, never contents, and never an error. One read at a
// time: the reader leases it from a FileMemoShelf.
template <typename Facts> class FileMemo
{
public:
    explicit FileMemo(qsizetype capacity = 0) : m_capacity(capacity) {}

    // Starts a read: what it neither finds nor stores is dropped by endRead().
    void beginRead()
    {
        ++m_generation;
        // File times come from the same coarse clock. A file whose ctime is not older than
        // this read's start may change again within the same tick without a new ctime, so it
        // is not kept (the racy-timestamp rule).
        timespec start{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
        m_readStart = static_cast<std::int64_t>(start.tv_sec) * 1'000'000'000 + start.tv_nsec;
    }
    void endRead()
    {
        m_entries.removeIf([this](const auto& entry) { return entry.value().generation != m_generation; });
    }

    // The facts of `path` when they were taken from a file of this identity.
    const Facts* find(const QByteArray& path, const FileIdentity& identity)
    {
        const auto found = m_entries.find(path);
        if (found == m_entries.end())
            return nullptr;
        if (found->identity != identity) {
            m_entries.erase(found);
            return nullptr;
        }
        found->generation = m_generation;
        return &found->facts;
    }

    // A new path beyond the capacity is not kept, nor a file changed too recently to tell a
    // later change by its times; the read goes on without it.
    void store(const QByteArray& path, const FileIdentity& identity, Facts facts)
    {
        const auto found = m_entries.find(path);
        if (identity.changedNanoseconds >= m_readStart) {
            if (found != m_entries.end())
                m_entries.erase(found);
            return;
        }
        if (found != m_entries.end()) {
            *found = Entry{identity, std::move(facts), m_generation};
            return;
        }
        // When full, what this read has not seen yet makes room: the files of the last
        // read that are gone would otherwise keep out the new ones.
        if (m_entries.size() >= m_capacity)
            endRead();
        if (m_entries.size() >= m_capacity)
            return;
        m_entries.insert(path, Entry{identity, std::move(facts), m_generation});
    }

    qsizetype size() const { return m_entries.size(); }
    qsizetype capacity() const { return m_capacity; }

private:
    struct Entry
    {
        FileIdentity identity;
        Facts facts;
        std::uint64_t generation = 0;
    };

    QHash<QByteArray, Entry> m_entries;
    qsizetype m_capacity;
    std::uint64_t m_generation = 0;
    std::int64_t m_readStart = 0;
};

// The memos of one reader, one per key (a provider, when one reader serves several, so that
// a read of one never drops another's entries). A read leases its memo for its duration and
// works on it without a lock; a second read of the same key at the same time starts from an
// empty memo, and the lease returned last is kept. Either way every answer stays a fresh one.
template <typename Facts> class FileMemoShelf
{
public:
    explicit FileMemoShelf(qsizetype capacity) : m_capacity(capacity) {}
    FileMemoShelf(const FileMemoShelf&) = delete;
    FileMemoShelf& operator=(const FileMemoShelf&) = delete;

    class Lease
    {
    public:
        Lease(FileMemoShelf& shelf, QString key) : m_shelf(shelf), m_key(std::move(key))
        {
            m_memo = m_shelf.take(m_key);
            m_memo.beginRead();
        }
        // A read that ends, by any path, drops what it did not see.
        ~Lease()
        {
            m_memo.endRead();
            m_shelf.put(m_key, std::move(m_memo));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        FileMemo<Facts>& operator*() { return m_memo; }
        FileMemo<Facts>* operator->() { return &m_memo; }

    private:
        FileMemoShelf& m_shelf;
        QString m_key;
        FileMemo<Facts> m_memo;
    };

    // Entries over all keys, for tests of the bound.
    qsizetype size() const
    {
        const std::lock_guard lock(m_mutex);
        qsizetype total = 0;
        for (const FileMemo<Facts>& memo : m_memos)
            total += memo.size();
        return total;
    }

private:
    FileMemo<Facts> take(const QString& key)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_memos.find(key);
        if (found == m_memos.end())
            return FileMemo<Facts>(m_capacity);
        FileMemo<Facts> memo = std::move(*found);
        m_memos.erase(found);
        return memo;
    }

    void put(const QString& key, FileMemo<Facts> memo)
    {
        const std::lock_guard lock(m_mutex);
        m_memos.insert(key, std::move(memo));
    }

    mutable std::mutex m_mutex;
    QHash<QString, FileMemo<Facts>> m_memos;
    qsizetype m_capacity;
};

} // namespace ferrolune
