#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dat/DatGame.h"
#include "dat/DatName.h"

// Reads DAT names as No-Intro and TOSEC write them:
//   No-Intro: Title (Region, ...) (En,Fr) (Rev 1) (Beta 2) (Unl) ... [b]
//   TOSEC:    Title v1.1 (demo) (1992)(Publisher)(EU-US)(en)(proto)[a2][t][!]
// A TOSEC name is told by its date followed at once by the publisher's parenthesis.
class CDatNameParser {
public:
    // A name alone; a rom's file name keeps its extension out of the tags.
    static DatName Parse(std::string_view strName);
    // A DAT entry: a game of one rom is read by that rom's name, which keeps every tag of the
    // group's convention where a redistributed DAT shortened the game's; the DAT's own fields
    // (cloneof, romof, region, language, baddump, nodump) then win over the name.
    static DatName ParseEntry(const DatGame& game);

    // The languages an entry is in: its own, or else its regions' usual ones (En for World,
    // USA, Europe ...; Ja for Japan).
    static std::vector<std::string> GetLanguagesOrImplied(const DatName& name);
    // The title as groups compare it: ASCII letters folded to lower case.
    static std::string FoldTitle(std::string_view strTitle);
    // The region names of a DAT's region field or a name's group ("USA, Europe", "EU-US").
    static std::vector<std::string> ReadRegionList(std::string_view strText);
};
