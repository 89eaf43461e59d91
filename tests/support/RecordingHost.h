#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/SearchCriteria.h"
#include "catalog/SearchHost.h"

namespace fixture {

// A search host that records what the core asks of the window, in order, and answers from
// its public fields. The hooks let a test act at a message box or a progress report.
class CRecordingHost : public ISearchHost {
public:
    struct Panes {
        std::string strRoms;
        std::string strDupes;
        std::string strDamaged;
        bool operator==(const Panes&) const = default;
    };

    // Answers.
    std::optional<ComboItem> selected;
    bool bDialogOpen = false;
    bool bModal = true;             // message boxes wait for a person
    SearchCriteria dialogCriteria;  // what GatherCriteria copies into the core's criteria
    std::function<void(const std::string&)> onMessage;
    std::function<bool(const SearchProgress&)> onProgress;  // unset: always go on

    // Records.
    std::vector<std::string> messages;
    std::vector<Panes> panes;
    std::vector<std::string> archivePanes;
    std::vector<SearchProgress> progress;
    std::vector<std::string> skippedFolders;
    // Every call in order: "message", "begin-wait", "end-wait", "progress", "selected",
    // "dialog-open", "gather", "panes", "archive-pane". Skipped folders are only noted (the
    // window shows nothing for them).
    std::vector<std::string> calls;
    int nWaitDepth = 0;

    void Select(std::string strText, int nItemData = 0) {
        selected = ComboItem{std::move(strText), nItemData};
    }

    int Count(const std::string& strCall) const {
        int n = 0;
        for (const std::string& call : calls) n += call == strCall ? 1 : 0;
        return n;
    }

    bool IsMessageModal() const override { return bModal; }
    void ShowMessage(const std::string& strText) override {
        calls.push_back("message");
        messages.push_back(strText);
        if (onMessage) onMessage(strText);
    }
    void NoteSkippedFolder(const std::string& strNote) override {
        skippedFolders.push_back(strNote);
    }
    void BeginWaitCursor() override {
        calls.push_back("begin-wait");
        ++nWaitDepth;
    }
    void EndWaitCursor() override {
        calls.push_back("end-wait");
        --nWaitDepth;
    }
    bool ReportProgress(const SearchProgress& report) override {
        calls.push_back("progress");
        progress.push_back(report);
        return onProgress ? onProgress(report) : true;
    }
    std::optional<ComboItem> GetSelectedItem() override {
        calls.push_back("selected");
        return selected;
    }
    bool IsSearchDialogOpen() override {
        calls.push_back("dialog-open");
        return bDialogOpen;
    }
    void GatherCriteria(SearchCriteria& criteria) override {
        calls.push_back("gather");
        criteria = dialogCriteria;
    }
    void SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                      const std::string& strDamaged) override {
        calls.push_back("panes");
        panes.push_back({strRoms, strDupes, strDamaged});
    }
    void SetArchiveErrorPane(const std::string& strArchiveErrors) override {
        calls.push_back("archive-pane");
        archivePanes.push_back(strArchiveErrors);
    }
};

}  // namespace fixture
