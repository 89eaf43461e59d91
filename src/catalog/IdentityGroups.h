#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalog/RomEntry.h"

class COrbiscoDoc;

// A catalogue's entries grouped by header identity (the twelve fields of IsSameHeader): the
// members of each identity side by side, each group in catalogue order, with their statuses,
// so an entry's pairs are the members after it, read in one place instead of hopping through
// the catalogue. An entry no other shares its identity with is not a member. The entries are
// sorted by a 32-bit tag of their identity key's hash, so grouping grows with the catalogue
// and not with its square.
class CIdentityGroups {
public:
    // A member: its entry (low 32 bits), its status (the next 8) and, in bit 40, whether it
    // is its group's last member.
    using Member = std::uint64_t;
    static constexpr unsigned kStatusShift = 32;
    static constexpr Member kLastMember = Member{1} << 40;
    static constexpr std::uint32_t kNoPlace = 0xFFFFFFFFu;

    explicit CIdentityGroups(const COrbiscoDoc& doc);

    std::size_t GetEntryCount() const { return m_at.size(); }
    // The place of the entry's member when a later entry shares its identity, else kNoPlace.
    std::uint32_t GetPlace(std::size_t nEntry) const { return m_at[nEntry]; }
    const Member& GetMember(std::size_t nPlace) const { return m_members[nPlace]; }
    // How many places there are: each group's members side by side, entries of no group
    // between them.
    std::size_t GetMemberCount() const { return m_members.size(); }

    static std::uint32_t GetEntry(Member nMember) { return static_cast<std::uint32_t>(nMember); }
    static bool IsSound(Member nMember) {
        return static_cast<std::uint8_t>(nMember >> kStatusShift) == kRomSound;
    }
    static bool IsLast(Member nMember) { return (nMember & kLastMember) != 0; }

private:
    std::vector<Member> m_members;
    std::vector<std::uint32_t> m_at;
};
