#pragma once

#include <string>
#include <vector>

#include "catalog/CatalogSearch.h"
#include "catalog/OrbiscoDoc.h"
#include "support/RecordingHost.h"

namespace fixture {

// A document, a recording host and the search state over them, as a list view holds them.
struct CSearchRig {
    COrbiscoDoc doc;
    CRecordingHost host;
    CCatalogSearch search{doc, host};

    // File names of the entries in catalogue order.
    std::vector<std::string> EntryNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < doc.GetEntryCount(); ++i)
            names.push_back(doc.GetEntry(i).m_strFileName);
        return names;
    }
    std::vector<std::string> EntryPaths() const {
        std::vector<std::string> paths;
        for (int i = 0; i < doc.GetEntryCount(); ++i)
            paths.push_back(doc.GetEntry(i).m_locator.strPath);
        return paths;
    }
    // The paths the lists show (a member as ARCHIVE#MEMBER), in catalogue order.
    std::vector<std::string> EntryDisplayPaths() const {
        std::vector<std::string> paths;
        for (int i = 0; i < doc.GetEntryCount(); ++i)
            paths.push_back(doc.GetEntry(i).m_locator.GetDisplayPath());
        return paths;
    }
    // Item data of the rows in display order.
    std::vector<int> RowItemData() const {
        std::vector<int> items;
        const CRomList& rows = search.GetRows();
        for (int nRow = 0; nRow < rows.GetRowCount(); ++nRow)
            items.push_back(rows.GetItemData(nRow));
        return items;
    }
    // The entry paths of the rows in display order.
    std::vector<std::string> RowPaths() const {
        std::vector<std::string> paths;
        for (const int nItem : RowItemData())
            paths.push_back(doc.GetEntry(nItem).m_locator.strPath);
        return paths;
    }

    void Search(const std::string& strText, int nItemData = 0) {
        host.Select(strText, nItemData);
        search.OnSearch();
    }
    void SearchAdd(const std::string& strText, int nItemData = 0) {
        host.Select(strText, nItemData);
        search.OnSearchAdd();
    }
};

}  // namespace fixture
