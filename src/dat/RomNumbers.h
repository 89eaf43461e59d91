#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// An ascending list of a DAT set's rom numbers, held as runs of the set's own index instead of
// a copy: a file that is each of a million identical roms lists them in a few words, not in
// four megabytes. The runs are disjoint, each ascending; the list is their merge. The set the
// runs belong to must outlive the list.
class CRomNumbers {
public:
    struct Run {
        const std::uint32_t* pBegin;
        std::uint32_t nCount;
        bool operator==(const Run&) const = default;
    };

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::uint32_t*;
        using reference = std::uint32_t;

        Iterator() = default;
        std::uint32_t operator*() const { return *m_pAt; }
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        // The end is the iterator past every run.
        bool operator==(const Iterator& other) const { return m_pAt == other.m_pAt; }

    private:
        friend class CRomNumbers;
        explicit Iterator(const std::vector<Run>& runs);
        // Points at the lowest number not yet passed, or at nothing past the last.
        void SelectLowest();

        const std::vector<Run>* m_pRuns = nullptr;
        std::vector<std::uint32_t> m_passed;  // by run, how many of its numbers went by
        std::size_t m_nRun = 0;               // the run m_pAt is in
        std::uint32_t m_nOffset = 0;          // with one run, how many of it went by
        const std::uint32_t* m_pAt = nullptr;
    };

    // Adds nCount ascending numbers at pBegin, none of them already listed.
    void AddRun(const std::uint32_t* pBegin, std::uint32_t nCount);
    const std::vector<Run>& GetRuns() const { return m_runs; }

    bool empty() const { return m_nSize == 0; }
    std::size_t size() const { return m_nSize; }
    // The lowest number listed; the list holds one.
    std::uint32_t front() const { return *begin(); }
    Iterator begin() const { return Iterator(m_runs); }
    Iterator end() const { return {}; }
    // The same numbers, however they are held.
    bool operator==(const CRomNumbers& other) const;

private:
    std::vector<Run> m_runs;
    std::size_t m_nSize = 0;
};
