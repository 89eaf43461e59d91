#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SearchCriteria;

// A directory combo item's data: how its directory is searched.
enum ComboItemData : int {
    kScanFlat = 0,
    kScanWithSubdirectories = 1,  // the text then ends in the separator and "..."
};

// The directory combo box's selected item: its text and item data (a ComboItemData; any
// value but kScanWithSubdirectories scans flat).
struct ComboItem {
    std::string strText;
    int nItemData = 0;
};

struct SearchProgress {
    std::string strDirectory;       // the directory being scanned, or empty during the dupe pass
    std::int64_t nFiles = 0;        // files looked at so far in this command
    std::int64_t nDupeEntries = 0;  // entries the dupe pass has compared with the rest
    std::int64_t nDirectories = 0;  // directories the tree walk has entered so far
};

// How the search commands talk to the window (or terminal) they run in.
class ISearchHost {
public:
    virtual ~ISearchHost() = default;

    // A modal message box, caption "Orbisco", one OK button, plain text; returns when closed.
    virtual void ShowMessage(const std::string& strText) = 0;
    // The same, given as its lines (a name may hold a line feed that is no line's end): by
    // default the lines joined with line feeds, shown as one text.
    virtual void ShowMessageLines(const std::vector<std::string>& lines) {
        std::string strText;
        for (const std::string& strLine : lines) {
            if (&strLine != &lines.front()) strText += '\n';
            strText += strLine;
        }
        ShowMessage(strText);
    }
    // Whether a message box waits for a person, who may change the files while it stands
    // open: then what was read ahead of a box is read again after it. A host whose boxes
    // return at once (a terminal, a benchmark) says no.
    virtual bool IsMessageModal() const { return true; }
    // Just before ShowMessage: the catalogue entries the report is about, a damaged entry
    // (nSecond -1) or a duplicate pair. Hosts that show only the box's text ignore it.
    virtual void NoteReportEntries(int nFirst, int nSecond) {
        (void)nFirst;
        (void)nSecond;
    }
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Called at least every 1000 files or 100 ms; false cancels the search where it stands.
    virtual bool ReportProgress(const SearchProgress& progress) = 0;
    virtual std::optional<ComboItem> GetSelectedItem() = 0;
    // Whether the search dialog's window exists; when it does, GatherCriteria copies its
    // controls into the criteria (the producer only when one of its items is selected).
    virtual bool IsSearchDialogOpen() = 0;
    virtual void GatherCriteria(SearchCriteria& criteria) = 0;
    // The three status panes: "%d ROMs", "%d Dupes", "%d damaged ROMs".
    virtual void SetPaneTexts(const std::string& strRoms, const std::string& strDupes,
                              const std::string& strDamaged) = 0;
    // A folder the search passed over because it could not be opened: the catalogue and the
    // message boxes stay silent about it, but a host may keep or show the note.
    virtual void NoteSkippedFolder(const std::string& strNote) { (void)strNote; }
    // The archive errors' pane, "%d archive errors"; written only while archives are searched.
    virtual void SetArchiveErrorPane(const std::string& strArchiveErrors) {
        (void)strArchiveErrors;
    }
};
