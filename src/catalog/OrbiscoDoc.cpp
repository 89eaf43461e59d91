#include "catalog/OrbiscoDoc.h"

#include <algorithm>

void COrbiscoDoc::AddEntry(std::unique_ptr<CRomEntry> pEntry) {
    m_entries.push_back(std::move(pEntry));
}

void COrbiscoDoc::RemoveAllEntries() {
    m_entries.clear();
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
