// A zip member's declared size is never taken on trust: whatever a search tells of its
// content, a member whose data ends before its declared size is an archive error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DatFixture.h"
#include "dat/DatReader.h"
#include "dat/DatVerifier.h"
#include "support/RomFixture.h"
#include "support/SearchRig.h"
#include "support/ZipFixture.h"

namespace {

using namespace datfixture;
using fixture::CSearchRig;
using fixture::CTempDir;
using fixture::RawZipMember;

Bytes Image(std::uint32_t nSeed) {
    fixture::RomRecipe rom;
    rom.nSeed = nSeed;
    return fixture::MakeRomImage(rom);
}

RawZipMember Member(std::string strName, Bytes content, bool bDeflate) {
    RawZipMember member;
    member.strName = std::move(strName);
    member.content = std::move(content);
    member.bDeflate = bDeflate;
    return member;
}

}  // namespace

TEST(LyingMember, AMemberWhoseDataEndsBeforeItsDeclaredSizeIsAnArchiveErrorInEveryMode) {
    CTempDir dir;
    // 32 KiB of a ROM whose header says 32 KiB, under a declared size of 64 KiB: by the
    // declared size the checks would call it of the wrong size and read no further.
    RawZipMember lying = Member("a-lying.gb", Image(1), true);
    lying.nSize = 0x10000;
    dir.WriteBytes("set.zip", fixture::BuildRawZip({lying, Member("b-fine.gb", Image(2), true)}));
    DatRecipe recipe;
    recipe.games = {{"Fine", {RomOf("Fine.gb", Image(2))}}};
    std::vector<CDatFile> files;
    files.push_back(ReadDat(WriteDat(recipe, DatFormat::kLogiqx), "set.dat"));
    const CDatSet set(std::move(files));

    const struct {
        const char* szMode;
        bool bChecks;
        bool bDat;
    } modes[] = {{"checks", true, false}, {"DAT", false, true}, {"checks and DAT", true, true}};
    for (const auto& mode : modes) {
        for (const bool bReadAhead : {false, true}) {
            SCOPED_TRACE(std::string(mode.szMode) + (bReadAhead ? ", read ahead" : ""));
            CSearchRig rig;
            rig.search.SetArchives(true);
            rig.search.SetRomChecks(mode.bChecks);
            rig.search.SetReadAhead(bReadAhead);
            std::optional<CDatVerifier> verifier;
            if (mode.bDat) rig.search.SetContentWork(&verifier.emplace(set));
            rig.Search(dir.Str());
            EXPECT_EQ(rig.EntryNames(), std::vector<std::string>{"b-fine.gb"});
            EXPECT_EQ(
                rig.host.messages,
                std::vector<std::string>{dir.Str() + "/set.zip#a-lying.gb\nEnds after 32768 of the "
                                                     "65536 bytes its archive declares"});
            EXPECT_EQ(rig.search.GetArchiveErrorCount(), 1);
            EXPECT_EQ(rig.search.GetDamagedCount(), 0);
        }
    }
}
