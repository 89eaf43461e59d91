#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_set>
#include <vector>

#include "catalog/LoadProgress.h"
#include "platform/RomSource.h"
#include "store/CatalogRecord.h"
#include "store/LocatorPlace.h"

// The records a session loads, in catalogue order, found by their place (path and member)
// without making a key string. They arrive in batches from a loading thread while the search
// already asks for them on its read-ahead threads, which never wait for the load here: a place
// not loaded yet is not known yet, and the load's progress is what a reader waits on outside
// its lease. Each batch is kept as it came, so a record never moves once loaded.
class CRecordIndex {
public:
    CRecordIndex() : m_places(0, Hash{this}, Equal{this}) {}
    CRecordIndex(const CRecordIndex&) = delete;
    CRecordIndex& operator=(const CRecordIndex&) = delete;

    // Before a load of at most nRecords records.
    void Start(std::size_t nRecords);
    // The loading thread's: a batch, in catalogue order after the ones before.
    void Add(std::vector<CatalogRecord> batch);
    // The loading thread's: no more records come.
    void End();
    // Safe on any thread at any time, and never waits: null when no record is at the place,
    // with bKnown false while the load may still bring one.
    const CatalogRecord* Find(const RomLocator& locator, bool& bKnown) const {
        return FindPlace(Place(locator), bKnown);
    }
    const CatalogRecord* FindPlace(const LocatorPlace& place, bool& bKnown) const;
    // Only once the load has ended: null when no record is at the place.
    const CatalogRecord* Find(const RomLocator& locator) const { return FindPlace(Place(locator)); }
    const CatalogRecord* FindPlace(const LocatorPlace& place) const;
    // The progress of the load started last.
    std::shared_ptr<CLoadProgress> GetProgress() const;

    // Only once the load has ended: every record, in catalogue order.
    std::vector<const CatalogRecord*> GetAll() const;
    std::size_t GetCount() const { return m_places.size(); }

private:
    using Place = LocatorPlace;
    // A record's batch in the high bits, its place in the batch in the low ones.
    static constexpr unsigned kPosBits = 20;
    // Both hash and compare a record's key by the place of the record there, and a place as
    // it is.
    struct Hash {
        using is_transparent = void;
        const CRecordIndex* pIndex;
        std::size_t operator()(std::uint64_t nKey) const { return (*this)(pIndex->PlaceOf(nKey)); }
        std::size_t operator()(const Place& place) const { return LocatorPlaceHash{}(place); }
    };
    struct Equal {
        using is_transparent = void;
        const CRecordIndex* pIndex;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const {
            return pIndex->ToPlace(a) == pIndex->ToPlace(b);
        }
    };

    const CatalogRecord& RecordOf(std::uint64_t nKey) const {
        return m_batches[nKey >> kPosBits][nKey & ((std::uint64_t{1} << kPosBits) - 1)];
    }
    Place PlaceOf(std::uint64_t nKey) const { return Place(RecordOf(nKey).locator); }
    Place ToPlace(std::uint64_t nKey) const { return PlaceOf(nKey); }
    static Place ToPlace(const Place& place) { return place; }

    mutable std::shared_mutex m_mutex;
    std::atomic<bool> m_bEnded{true};
    std::shared_ptr<CLoadProgress> m_pProgress;
    // Moving a batch moves no record in it: what Find gave stays where it is.
    std::vector<std::vector<CatalogRecord>> m_batches;
    std::unordered_set<std::uint64_t, Hash, Equal> m_places;
};
