#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/DupeCopies.h"
#include "catalog/SearchHost.h"
#include "cli/CliOptions.h"
#include "report/MessageSpool.h"

// The search host of orbisco-cli: the "combo box" is the DIR being searched, the "search
// dialog" is open when a filter option was given, and message boxes are echoed to standard
// error in the order shown or, when not echoed, collected in that order for the report.
// There is no wait cursor and nothing cancels.
class CTerminalHost : public ISearchHost {
public:
    CTerminalHost(const CliOptions& options, bool bEchoMessages, bool bShowProgress);

    void Select(ComboItem item) { m_selected = std::move(item); }
    // Clears the progress line, if one is showing.
    void EndProgress();
    // The messages not echoed.
    const CMessageSpool& GetMessages() const { return m_messages; }

    void ShowMessage(const std::string& strText) override;
    void ShowMessageLines(const std::vector<std::string>& lines) override;
    bool IsMessageModal() const override { return false; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    bool ReportProgress(const SearchProgress& progress) override;
    // Said on standard error: "orbisco-cli: skipped <path>: <reason>".
    void NoteSkippedFolder(const std::string& strNote) override;
    std::optional<ComboItem> GetSelectedItem() override { return m_selected; }
    bool IsSearchDialogOpen() override { return m_options.bFilter; }
    void GatherCriteria(SearchCriteria& criteria) override;
    void SetPaneTexts(const std::string&, const std::string&, const std::string&) override {}
    // Duplicate pairs mark their copies, for --summary.
    void NoteReportEntries(int nFirst, int nSecond) override {
        if (nSecond >= 0) m_copies.NotePair(nFirst, nSecond);
    }
    const CDupeCopies& GetCopies() const { return m_copies; }

private:
    const CliOptions& m_options;
    bool m_bEchoMessages;
    bool m_bShowProgress;
    bool m_bProgressShown = false;
    std::optional<ComboItem> m_selected;
    // Spilled to a temporary file beyond a budget: a folder of many copies reports n(n-1)/2
    // pairs, far more than memory holds.
    CMessageSpool m_messages;
    CDupeCopies m_copies;
};
