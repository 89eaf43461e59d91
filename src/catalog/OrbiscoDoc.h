#pragma once

#include <memory>
#include <vector>

#include "catalog/RomEntry.h"

// A view of the document: receives UpdateAllViews hints from other views.
class CDocView {
public:
    virtual ~CDocView() = default;
    virtual void OnUpdate(CDocView* pSender, int nHint) = 0;
};

// The hint sent when a row is selected: 10, plus the entry's status when it was checked.
inline constexpr int HINT_ROM_SELECTED = 10;

// The catalogue: owns the entries in the order the scans added them.
class COrbiscoDoc {
public:
    void AddEntry(std::unique_ptr<CRomEntry> pEntry);
    void RemoveAllEntries();
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const CRomEntry& GetEntry(int nIndex) const {
        return *m_entries[static_cast<std::size_t>(nIndex)];
    }

    void AddView(CDocView* pView);
    void RemoveView(CDocView* pView);
    // Every registered view but the sender receives the hint.
    void UpdateAllViews(CDocView* pSender, int nHint);

    int m_nSelected = 0;

private:
    std::vector<std::unique_ptr<CRomEntry>> m_entries;
    std::vector<CDocView*> m_views;
};
