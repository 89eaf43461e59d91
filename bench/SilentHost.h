#pragma once

#include <optional>
#include <string>

#include "catalog/SearchHost.h"

namespace bench {

// A host that closes every box at once and only counts them, so a measurement times the
// core and nothing of a window.
class CSilentHost : public ISearchHost {
public:
    void ShowMessage(const std::string&) override { ++m_nMessages; }
    bool IsMessageModal() const override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    bool ReportProgress(const SearchProgress&) override { return true; }
    std::optional<ComboItem> GetSelectedItem() override { return m_selected; }
    bool IsSearchDialogOpen() override { return false; }
    void GatherCriteria(SearchCriteria&) override {}
    void SetPaneTexts(const std::string&, const std::string&, const std::string&) override {}

    long m_nMessages = 0;
    std::optional<ComboItem> m_selected;
};

}  // namespace bench
