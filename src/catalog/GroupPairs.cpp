/*
 * Finds the pairs of one group by jumping between the positions that can matter instead of testing
 * each later member. The constructor sorts positions into sound members and classes by complement.
 * ListNeeded calls come first and use up the waiting sets; the first Walk refills them for its own
 * use, so listing must be over by then. Walks go through the positions in ascending order and
 * share m_asked and m_bySum, through which a later walk finds members of equal checksum without
 * asking for theirs again.
 */
#include "catalog/GroupPairs.h"

#include <algorithm>

namespace {

std::optional<std::uint32_t> After(const std::vector<std::uint32_t>& positions,
                                   std::uint32_t nPos) {
    const auto it = std::upper_bound(positions.begin(), positions.end(), nPos);
    return it == positions.end() ? std::nullopt : std::optional<std::uint32_t>(*it);
}

std::optional<std::uint32_t> After(const std::set<std::uint32_t>& positions, std::uint32_t nPos) {
    const auto it = positions.upper_bound(nPos);
    return it == positions.end() ? std::nullopt : std::optional<std::uint32_t>(*it);
}

void Lower(std::optional<std::uint32_t>& nLowest, std::optional<std::uint32_t> nPos) {
    if (nPos && (!nLowest || *nPos < *nLowest)) nLowest = nPos;
}

}  // namespace

CGroupPairs::CGroupPairs(std::vector<Member> members) : m_members(std::move(members)) {
    // Positions are added in ascending order, which the binary searches over all, unsound and
    // m_sounds rely on.
    for (std::uint32_t p = 0; p < m_members.size(); ++p) {
        const Member& member = m_members[p];
        Class& cls = m_classes[member.nComplement];
        cls.all.push_back(p);
        if (member.bSound) {
            m_sounds.push_back(p);
        } else {
            cls.unsound.push_back(p);
        }
    }
    m_asked.assign(m_members.size(), false);
    ResetWaiting();
}

void CGroupPairs::ResetWaiting() {
    for (auto& [nComplement, cls] : m_classes) {
        cls.waitingSound.clear();
        cls.waitingUnsound.clear();
        for (const std::uint32_t p : cls.all) {
            (m_members[p].bSound ? cls.waitingSound : cls.waitingUnsound).insert(p);
        }
    }
}

std::optional<std::uint32_t> CGroupPairs::NextWaiting(const Class& cls, bool bSoundFirst,
                                                      std::uint32_t nAfter) {
    std::optional<std::uint32_t> nNext = After(cls.waitingUnsound, nAfter);
    // Two sound members pair without checksums, so a sound first member has no need of the waiting
    // sound ones.
    if (!bSoundFirst) Lower(nNext, After(cls.waitingSound, nAfter));
    return nNext;
}

void CGroupPairs::Take(Class& cls, const Member& member, std::uint32_t nPos) {
    (member.bSound ? cls.waitingSound : cls.waitingUnsound).erase(nPos);
}

void CGroupPairs::ListNeeded(std::uint32_t nPos, const Need& need) {
    const Member& first = m_members[nPos];
    Class& cls = m_classes[first.nComplement];
    // Every member after it of its complement but the sound ones of a sound member is
    // walked against it; those listed before need not be again.
    if (!After(first.bSound ? cls.unsound : cls.all, nPos)) return;
    need(first.nEntry);
    // Taking a position out lists it once for the whole group. A sound first member leaves later
    // sound ones waiting, for an unsound member to list.
    while (const std::optional<std::uint32_t> nNext = NextWaiting(cls, first.bSound, nPos)) {
        Take(cls, m_members[*nNext], *nNext);
        need(m_members[*nNext].nEntry);
    }
}

// Each step goes to the lowest candidate position, which keeps the all-pairs order. With four
// unsound members of one complement and checksums 7, 9, 7, 9, the walk of 0 reads 1, 2 and 3 and
// pairs with 2; the walk of 1 stops at 2 for its own checksum, then jumps to 3 through pSame.
bool CGroupPairs::Walk(std::uint32_t nPos, const ChecksumOf& checksumOf, const OnPair& onPair,
                       const std::function<bool()>& gaveUp) {
    if (!m_bWalking) {
        // The listing took from the waiting sets; the walk starts them afresh.
        m_bWalking = true;
        ResetWaiting();
    }
    const Member& first = m_members[nPos];
    Class& cls = m_classes[first.nComplement];
    // The first member the walk asks for this one's checksum at.
    std::optional<std::uint32_t> nFirstAsk = After(first.bSound ? cls.unsound : cls.all, nPos);
    std::optional<std::uint16_t> nSum;
    const std::set<std::uint32_t>* pSame = nullptr;  // those asked for of its checksum
    auto itSound = std::upper_bound(m_sounds.begin(), m_sounds.end(), nPos);
    std::uint32_t nAt = nPos;
    for (;;) {
        std::optional<std::uint32_t> nNext;
        if (first.bSound && itSound != m_sounds.end()) nNext = *itSound;
        Lower(nNext, nFirstAsk);
        // Without a checksum for the first member, only its sound partners are left to visit.
        if (nSum) {
            Lower(nNext, NextWaiting(cls, first.bSound, nAt));
            if (pSame != nullptr) Lower(nNext, After(*pSame, nAt));
        }
        if (!nNext) return true;
        nAt = *nNext;
        while (itSound != m_sounds.end() && *itSound <= nAt) ++itSound;
        const Member& second = m_members[nAt];
        bool bPair = first.bSound && second.bSound;
        if (!bPair) {
            if (nFirstAsk) {
                nFirstAsk.reset();
                nSum = checksumOf(first.nEntry);
                // The first member is not entered in m_bySum: later walks look only past their own
                // position, so ascending order makes this mark enough.
                m_asked[nPos] = true;
                if (nSum) {
                    const auto it = m_bySum.find({first.nComplement, *nSum});
                    if (it != m_bySum.end()) pSame = &it->second;
                }
            }
            if (nSum && !m_asked[nAt]) {
                Take(cls, second, nAt);
                m_asked[nAt] = true;
                const std::optional<std::uint16_t> nSecondSum = checksumOf(second.nEntry);
                if (nSecondSum) {
                    std::set<std::uint32_t>& same = m_bySum[{first.nComplement, *nSecondSum}];
                    same.insert(nAt);
                    // A std::map keeps its elements in place when others are inserted, so this
                    // pointer holds for the rest of the walk.
                    if (*nSecondSum == *nSum) pSame = &same;
                }
                // A second member without a checksum compares unequal, since nSum is set here.
                bPair = nSecondSum == nSum;
            } else if (nSum) {
                bPair = pSame != nullptr && pSame->count(nAt) != 0;
            }
        }
        if (bPair && !onPair(second.nEntry)) return false;
        if (gaveUp()) return false;
    }
}
