/*
 * Turns the comma-separated preference and leave-out lists into settings and back. Both leave-out
 * functions go through the preference-list ones and kLeaveOutRules, so the splitting, trimming and
 * bounding are done in one place.
 */
#include "dat/OneGameSettings.h"

std::vector<std::string> ParsePreferenceList(std::string_view strText, SettingDrops* pDrops) {
    std::vector<std::string> items;
    while (!strText.empty()) {
        const std::size_t nComma = strText.find(',');
        // Without a comma nComma is npos, and substr clamps that to the rest of the text, so the
        // last item needs no case of its own.
        std::string_view item = strText.substr(0, nComma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // Admit is asked about non-empty items only, with the number kept so far.
        if (!item.empty() && (pDrops == nullptr || pDrops->Admit(item.size(), items.size())))
            items.emplace_back(item);
        if (nComma == std::string_view::npos) break;
        strText.remove_prefix(nComma + 1);
    }
    return items;
}

std::string FormatPreferenceList(const std::vector<std::string>& items) {
    std::string strText;
    for (const std::string& strItem : items) {
        if (!strText.empty()) strText += ',';
        strText += strItem;
    }
    return strText;
}

std::string FormatLeaveOuts(const OneGameSettings& settings) {
    std::vector<std::string> names;
    for (const LeaveOutRule& rule : kLeaveOutRules) {
        if (settings.LeavesOut(rule.kind)) names.emplace_back(rule.strSwitch);
    }
    return FormatPreferenceList(names);
}

void ParseLeaveOuts(std::string_view strText, OneGameSettings& settings, SettingDrops* pDrops) {
    // Cleared first: the text replaces the earlier choice, and an empty text leaves out none of
    // these kinds.
    settings.leaveOut = {};
    for (const std::string& strName : ParsePreferenceList(strText, pDrops)) {
        for (const LeaveOutRule& rule : kLeaveOutRules) {
            if (rule.strSwitch == strName) {
                settings.leaveOut[static_cast<std::size_t>(rule.kind)] = true;
            }
        }
    }
}
