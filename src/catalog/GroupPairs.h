#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The pairs of one large identity group as the dupe pass's all-pairs walk finds them, in its
// order and with its checksum reads in their order, without visiting the members that pair
// with nothing: a zip of 65,536 members sharing one header made the walk 2 billion steps. A
// pair is two sound members, or two of one computed complement whose checksums agree; a
// member's checksum is asked for at the first member after it that the walk would ask for it
// with, and a later member's at the first time a member before it is walked against it.
class CGroupPairs {
public:
    struct Member {
        std::uint32_t nEntry;
        bool bSound;
        std::uint8_t nComplement;
    };
    using ChecksumOf = std::function<std::optional<std::uint16_t>(std::uint32_t nEntry)>;
    // A pair's second entry; false ends the member's walk (the pass gave up).
    using OnPair = std::function<bool(std::uint32_t nSecond)>;
    using Need = std::function<void(std::uint32_t nEntry)>;

    // The group's members in catalogue order.
    explicit CGroupPairs(std::vector<Member> members);

    // The entries whose checksums the walk of the member at nPos needs, as it first needs
    // them; a member listed by an earlier call is not listed again.
    void ListNeeded(std::uint32_t nPos, const Need& need);
    // Walks the member at nPos against those after it. Returns false when onPair or a
    // checksum read ended it (bGaveUp then tells which, after each step).
    bool Walk(std::uint32_t nPos, const ChecksumOf& checksumOf, const OnPair& onPair,
              const std::function<bool()>& gaveUp);

private:
    // The members of one computed complement, by position: all, the unsound, and those not
    // yet listed or asked for, sound and unsound.
    struct Class {
        std::vector<std::uint32_t> all;
        std::vector<std::uint32_t> unsound;
        std::set<std::uint32_t> waitingSound;
        std::set<std::uint32_t> waitingUnsound;
    };
    // The first position after nAfter in either set (the unsound only for a sound member).
    static std::optional<std::uint32_t> NextWaiting(const Class& cls, bool bSoundFirst,
                                                    std::uint32_t nAfter);
    static void Take(Class& cls, const Member& member, std::uint32_t nPos);
    void ResetWaiting();

    std::vector<Member> m_members;
    std::vector<std::uint32_t> m_sounds;  // positions of the sound members
    std::map<std::uint8_t, Class> m_classes;
    // Members asked for, by complement and checksum; and whether each was asked for.
    std::map<std::pair<std::uint8_t, std::uint16_t>, std::set<std::uint32_t>> m_bySum;
    std::vector<bool> m_asked;
    bool m_bWalking = false;  // the waiting sets serve the walk, no longer the listing
};
