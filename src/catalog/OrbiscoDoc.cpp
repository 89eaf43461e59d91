/*
 * Keeps entries in fixed blocks of raw memory and passes hints between views. The entry count
 * alone tells which slots hold live objects, so adding an entry raises it last.
 */
#include "catalog/OrbiscoDoc.h"

#include <algorithm>
#include <utility>

void COrbiscoDoc::CBlockFree::operator()(CRomEntry* pBlock) const {
    std::allocator<CRomEntry>().deallocate(pBlock, kBlockSize);
}

COrbiscoDoc::~COrbiscoDoc() {
    RemoveAllEntries();
}

void COrbiscoDoc::AddEntry(std::unique_ptr<CRomEntry> pEntry) {
    // With 4096 slots to a block, entry 4096 gets slot 0 and opens the second block.
    const std::size_t nSlot = m_nEntries & (kBlockSize - 1);
    if (nSlot == 0) {
        Block pBlock(std::allocator<CRomEntry>().allocate(kBlockSize));
        m_blocks.push_back(std::move(pBlock));
    }
    std::construct_at(m_blocks.back().get() + nSlot, std::move(*pEntry));
    ++m_nEntries;
}

void COrbiscoDoc::RemoveAllEntries() {
    for (std::size_t i = 0; i < m_nEntries; ++i) {
        // The block deleter returns memory without running destructors, so the entries must be
        // destroyed before the blocks are cleared.
        std::destroy_at(m_blocks[i >> kBlockBits].get() + (i & (kBlockSize - 1)));
    }
    m_nEntries = 0;
    m_blocks.clear();
}

void COrbiscoDoc::AddView(CDocView* pView) {
    m_views.push_back(pView);
}

void COrbiscoDoc::RemoveView(CDocView* pView) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

void COrbiscoDoc::UpdateAllViews(CDocView* pSender, int nHint) {
    for (CDocView* pView : m_views) {
        if (pView != pSender) pView->OnUpdate(pSender, nHint);
    }
}
