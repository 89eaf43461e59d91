#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/RomEntry.h"

// A view of the document: receives UpdateAllViews hints from other views.
class CDocView {
public:
    virtual ~CDocView() = default;
    virtual void OnUpdate(CDocView* pSender, int nHint) = 0;
};

// The hints views send each other. A selected row's is HINT_ROM_SELECTED plus its entry's
// status when the entry was checked, so the hints up to HINT_ROM_SELECTED_LAST are all one.
enum UpdateHint : int {
    HINT_ROM_SELECTED = 10,
    HINT_ROM_SELECTED_LAST = HINT_ROM_SELECTED + 9,
    // Sent when a search empties the catalogue: no entry is selected any more.
    HINT_CATALOG_EMPTIED = 2,
};

inline int MakeSelectedHint(std::uint8_t status) {
    return status == kRomUnchecked ? HINT_ROM_SELECTED : HINT_ROM_SELECTED + status;
}

// The catalogue: owns the entries in the order the scans added them.
class COrbiscoDoc {
public:
    COrbiscoDoc() = default;
    ~COrbiscoDoc();
    COrbiscoDoc(const COrbiscoDoc&) = delete;
    COrbiscoDoc& operator=(const COrbiscoDoc&) = delete;

    void AddEntry(std::unique_ptr<CRomEntry> pEntry);
    void RemoveAllEntries();
    int GetEntryCount() const { return static_cast<int>(m_nEntries); }
    // The reference stays valid until RemoveAllEntries: blocks never move.
    const CRomEntry& GetEntry(int nIndex) const {
        const auto i = static_cast<std::size_t>(nIndex);
        return m_blocks[i >> kBlockBits].get()[i & (kBlockSize - 1)];
    }

    void AddView(CDocView* pView);
    void RemoveView(CDocView* pView);
    // Every registered view but the sender receives the hint.
    void UpdateAllViews(CDocView* pSender, int nHint);

    int m_nSelected = 0;

private:
    // Entries sit side by side in blocks of a few thousand, so passes over the whole
    // catalogue walk memory in order instead of hopping between separate allocations. A
    // block is raw storage: its slots are constructed as entries arrive, and the pages of
    // the unused tail are never touched.
    static constexpr std::size_t kBlockBits = 12;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
    struct CBlockFree {
        void operator()(CRomEntry* pBlock) const;
    };
    using Block = std::unique_ptr<CRomEntry, CBlockFree>;

    std::vector<Block> m_blocks;
    std::size_t m_nEntries = 0;
    std::vector<CDocView*> m_views;
};
