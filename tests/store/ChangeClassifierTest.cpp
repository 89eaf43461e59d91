/*
 * Checks how a catalogue's records are compared with what is on disk now. CTwoSearches writes ROMs
 * to a temporary folder and records them, a test then changes the folder, and Classify observes it
 * again and hands both sides to CChangeClassifier. Relative turns the resulting locators into
 * short paths, so a table can state the outcome as Expected values. The order matters: the records
 * are made in the constructor, so a change has to come after construction and before Classify. The
 * last test skips the disk and compares a hand-made record and observation directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "StoreFixture.h"
#include "store/ChangeClassifier.h"
#include "store/RecordHistory.h"
#include "support/RomFixture.h"

using fixture::CTempDir;
using fixture::RomRecipe;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kHour = 3600LL * 1'000'000'000;

// Paths are relative to the temporary folder, with strFrom empty unless the change has a source.
// Comparison is member by member, and vectors of these are compared whole, so the order of changes
// is tested too.
struct Expected {
    ChangeKind kind;
    std::string strPath;
    std::string strFrom;
    bool operator==(const Expected&) const = default;
};

// Lets gtest print a failed comparison readably, for example "<kind> c.gb from a.gb". It has to
// stay in the namespace of Expected to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << GetChangeName(e.kind) << " " << e.strPath << (e.strFrom.empty() ? "" : " from ")
               << e.strFrom;
}

// A collection recorded by one search and looked at again by a second one.
class CTwoSearches {
public:
    // Seeds count up from 1 in the order of roms, so the files differ in content and a move can be
    // matched to one source. Unless bFresh is set, each file is aged by an hour, far outside the
    // two seconds in which an unchanged timestamp proves nothing.
    CTwoSearches(const std::vector<std::string>& roms, bool bFresh) {
        std::uint32_t nSeed = 1;
        for (const std::string& strRom : roms) {
            RomRecipe rom;
            rom.nSeed = nSeed++;
            const std::string strPath = m_dir.WriteRom(strRom, rom);
            if (!bFresh) storefix::AgeFile(strPath, kHour);
        }
        // Taken after all files are written, so that they predate the recording search.
        m_nFirstStart = storefix::NowNs();
        for (const std::string& strPath : storefix::ListRoms(m_dir.Path())) {
            m_records.push_back(
                CRecordHistory::Next(storefix::Observe(strPath), nullptr, m_nFirstStart));
            // The size after the push gives ids 1, 2, 3 and so on, in walk order.
            m_records.back().nId = static_cast<std::int64_t>(m_records.size());
        }
    }

    const CTempDir& Dir() const { return m_dir; }
    std::string Path(const std::string& strRelative) const {
        return m_dir.Str() + "/" + strRelative;
    }

    // bShuffled hands the records over in reverse, as a catalogue whose order is not the
    // walk's would: the changes must not depend on it.
    std::vector<CatalogChange> Classify(const std::vector<SearchedFolder>& folders,
                                        bool bShuffled = false) {
        // Each call starts from an empty list, so Classify can run repeatedly on one object.
        m_observations.clear();
        for (const std::string& strPath : storefix::ListRoms(m_dir.Path())) {
            for (const SearchedFolder& folder : folders) {
                if (folder.Covers(strPath)) {
                    m_observations.push_back(storefix::Observe(strPath));
                    // Overlapping folders may cover the same file; stopping at the first match
                    // keeps it to one observation.
                    break;
                }
            }
        }
        // All records are passed, even those outside the searched folders: a file moved in from
        // elsewhere can be recognised only if its old record is there. The pointers stay valid
        // because m_records does not change after construction.
        std::vector<const CatalogRecord*> records;
        for (const CatalogRecord& record : m_records) records.push_back(&record);
        if (bShuffled) std::reverse(records.begin(), records.end());
        const CChangeClassifier::Input input{
            m_observations, records, folders,
            [](const RomLocator& locator) { return !fs::exists(locator.strPath); },
            storefix::NowNs()};
        return CChangeClassifier::Classify(input);
    }

    std::vector<Expected> Relative(const std::vector<CatalogChange>& changes) const {
        std::vector<Expected> out;
        const auto rel = [&](const RomLocator& locator) {
            // A change without a source has an empty locator; it is passed through as empty to
            // match an empty strFrom.
            return locator.strPath.empty() ? std::string()
                                           : fs::relative(locator.strPath, m_dir.Path()).string();
        };
        for (const CatalogChange& change : changes) {
            out.push_back({change.kind, rel(change.locator), rel(change.from)});
        }
        return out;
    }

    std::int64_t FirstStart() const { return m_nFirstStart; }

private:
    CTempDir m_dir;
    std::int64_t m_nFirstStart = 0;
    std::vector<CatalogRecord> m_records;
    std::deque<Observation> m_observations;
};

struct ChangeCase {
    // The defaults describe the common case, an aged collection searched recursively from the top,
    // so most table rows end after the expected changes.
    ChangeCase(const char* szName_, std::vector<std::string> roms_,
               std::function<void(CTwoSearches&)> change_, std::vector<Expected> expected_,
               bool bFresh_ = false, std::string strFolder_ = "", bool bRecursive_ = true)
        : szName(szName_),
          roms(std::move(roms_)),
          change(std::move(change_)),
          expected(std::move(expected_)),
          bFresh(bFresh_),
          strFolder(std::move(strFolder_)),
          bRecursive(bRecursive_) {}

    const char* szName;
    std::vector<std::string> roms;
    std::function<void(CTwoSearches&)> change;
    std::vector<Expected> expected;
    bool bFresh;            // recorded right after the files were written
    std::string strFolder;  // relative; empty for the top
    bool bRecursive;
};

// Added files use seeds 9, 50 and 77, above those the constructor hands out (at most 4 here), so
// their content matches no record and they count as new rather than moved.
RomRecipe Seed(std::uint32_t nSeed) {
    RomRecipe rom;
    rom.nSeed = nSeed;
    return rom;
}

void Rename(CTwoSearches& s, const std::string& strFrom, const std::string& strTo) {
    // A rename does not create the target's folder, as needed for "sub/a.gb".
    fs::create_directories(fs::path(s.Path(strTo)).parent_path());
    fs::rename(s.Path(strFrom), s.Path(strTo));
}

}  // namespace

TEST(ChangeClassifier, TellsEachKindOfChangeApart) {
    using K = ChangeKind;
    const ChangeCase cases[] = {
        {"unchanged", {"a.gb", "b.gb"}, [](CTwoSearches&) {}, {}},
        {"a byte flipped, times restored",
         {"a.gb", "b.gb"},
         [](CTwoSearches& s) { storefix::FlipByteKeepingTimes(s.Path("b.gb"), 0x4000); },
         {{K::kSilent, "b.gb", ""}}},
        {"a header byte flipped, times restored",
         {"a.gb"},
         [](CTwoSearches& s) { storefix::FlipByteKeepingTimes(s.Path("a.gb"), 0x134); },
         {{K::kSilent, "a.gb", ""}}},
        {"rewritten within the two seconds before the recording search",
         {"a.gb"},
         [](CTwoSearches& s) { storefix::FlipByteKeepingTimes(s.Path("a.gb"), 0x4000); },
         {{K::kModified, "a.gb", ""}},
         true},
        {"grown by a byte",
         {"a.gb"},
         [](CTwoSearches& s) {
             auto bytes = storefix::ReadAll(s.Path("a.gb"));
             bytes.push_back(0);
             storefix::WriteAll(s.Path("a.gb"), bytes);
         },
         {{K::kModified, "a.gb", ""}}},
        {"touched",
         {"a.gb"},
         [](CTwoSearches& s) { storefix::AgeFile(s.Path("a.gb"), 0); },
         {{K::kModified, "a.gb", ""}}},
        {"renamed",
         {"a.gb", "b.gb"},
         [](CTwoSearches& s) { Rename(s, "a.gb", "c.gb"); },
         {{K::kMoved, "c.gb", "a.gb"}}},
        {"moved into a subfolder",
         {"a.gb"},
         [](CTwoSearches& s) { Rename(s, "a.gb", "sub/a.gb"); },
         {{K::kMoved, "sub/a.gb", "a.gb"}}},
        {"copied and the original deleted",
         {"a.gb", "b.gb"},
         [](CTwoSearches& s) {
             // The copy is a different file on disk, so content has to link it to the record. It
             // counts as moved because a.gb is gone; in the hard link case the original remains
             // and the link is new.
             fs::copy_file(s.Path("a.gb"), s.Path("z.gb"));
             fs::remove(s.Path("a.gb"));
         },
         {{K::kMoved, "z.gb", "a.gb"}}},
        {"deleted",
         {"a.gb", "b.gb"},
         [](CTwoSearches& s) { fs::remove(s.Path("b.gb")); },
         {{K::kMissing, "b.gb", ""}}},
        {"added",
         {"a.gb"},
         [](CTwoSearches& s) { s.Dir().WriteRom("c.gb", Seed(9)); },
         {{K::kNew, "c.gb", ""}}},
        {"hard link beside the original",
         {"a.gb"},
         [](CTwoSearches& s) { fs::create_hard_link(s.Path("a.gb"), s.Path("l.gb")); },
         {{K::kNew, "l.gb", ""}}},
        {"one deleted, another one added",
         {"a.gb"},
         [](CTwoSearches& s) {
             // Deleting first lets the file system reuse the old file's inode number for n.gb,
             // which still must not pass for a move.
             fs::remove(s.Path("a.gb"));
             s.Dir().WriteRom("n.gb", Seed(50));
         },
         {{K::kNew, "n.gb", ""}, {K::kMissing, "a.gb", ""}}},
        {"a flat search answers for no subfolder",
         {"a.gb", "sub/s.gb"},
         [](CTwoSearches& s) { fs::remove(s.Path("sub/s.gb")); },
         {},
         false,
         "",
         false},
        {"moved in from a folder the search did not cover",
         {"lib/a.gb", "other/o.gb"},
         [](CTwoSearches& s) { Rename(s, "other/o.gb", "lib/o.gb"); },
         {{K::kMoved, "lib/o.gb", "other/o.gb"}},
         false,
         "lib"},
        {"a folder beside the searched one with a longer name is not below it",
         {"lib/a.gb", "lib2/b.gb"},
         [](CTwoSearches& s) { fs::remove(s.Path("lib2/b.gb")); },
         {},
         false,
         "lib"},
        {"several at once: catalogue order, then missing ones in path order",
         {"a.gb", "b.gb", "c.gb", "d.gb"},
         [](CTwoSearches& s) {
             // Deleted in the order d, b but expected as b, d, which shows that missing files are
             // sorted by path.
             fs::remove(s.Path("d.gb"));
             fs::remove(s.Path("b.gb"));
             storefix::FlipByteKeepingTimes(s.Path("c.gb"), 0x200);
             s.Dir().WriteRom("0.gb", Seed(77));
         },
         {{K::kNew, "0.gb", ""},
          {K::kSilent, "c.gb", ""},
          {K::kMissing, "b.gb", ""},
          {K::kMissing, "d.gb", ""}}},
    };
    for (const ChangeCase& c : cases) {
        CTwoSearches searches(c.roms, c.bFresh);
        c.change(searches);
        const std::string strFolder =
            c.strFolder.empty() ? searches.Dir().Str() : searches.Path(c.strFolder);
        // The change is applied once; both record orders are then classified against the same disk
        // state.
        for (const bool bShuffled : {false, true}) {
            const auto changes = searches.Classify({{strFolder, c.bRecursive}}, bShuffled);
            EXPECT_EQ(searches.Relative(changes), c.expected) << c.szName << " " << bShuffled;
        }
    }
}

TEST(ChangeClassifier, SilentChangeNamesBothDigestsAndWhenTheFileWasLastSound) {
    CTwoSearches searches({"a.gb"}, false);
    // Observed before the flip, to have the digest the record should hold.
    const auto before = storefix::Observe(searches.Path("a.gb"));
    storefix::FlipByteKeepingTimes(searches.Path("a.gb"), 0x7FFF);
    const auto changes = searches.Classify({{searches.Dir().Str(), false}});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, ChangeKind::kSilent);
    ASSERT_TRUE(changes[0].pSilent);
    const SilentEvidence& silent = *changes[0].pSilent;
    EXPECT_EQ(silent.before.sha1, before.digest.sha1);
    // Needed before the inequality below, which an absent hash would also satisfy.
    ASSERT_TRUE(silent.after.sha1);
    EXPECT_NE(silent.after.sha1, silent.before.sha1);
    EXPECT_NE(silent.after.nCrc32, silent.before.nCrc32);
    // The content was last known good when the recording search started, not when the change was
    // found.
    EXPECT_EQ(silent.nSoundNs, searches.FirstStart());
    EXPECT_GE(silent.nFoundNs, searches.FirstStart());
}

TEST(ChangeClassifier, AnArchiveMemberIsModifiedOnlyWhenItsOwnBytesAre) {
    CatalogRecord kept;
    kept.locator = {"/roms/set.zip", "a.gb"};
    // The file times lie an hour before the search start at 6 * kHour, so the record is old enough
    // for an equal stamp to count.
    kept.stamp = {1, 2, 1000, 5 * kHour, 5 * kHour};
    kept.nLength = 32768;
    kept.digest.nCrc32 = 0xAAAA5555;
    kept.nSearchStartNs = 6 * kHour;

    Observation seen;
    seen.locator = kept.locator;
    seen.stamp = kept.stamp;
    seen.nLength = kept.nLength;
    seen.bRead = true;
    seen.digest = kept.digest;
    seen.stamp.nMtimeNs += kHour;  // another member of the archive was replaced
    seen.stamp.nSize += 500;
    // The archive's stamp differs but the member's CRC-32 and length agree, so there is no change
    // to report.
    EXPECT_EQ(CChangeClassifier::Compare(seen, kept), std::nullopt);
    seen.digest.nCrc32 = 0x1234;
    EXPECT_EQ(CChangeClassifier::Compare(seen, kept), ChangeKind::kModified);
    // With the archive's stamp equal again and the CRC-32 still different, the same content change
    // becomes silent instead of modified.
    seen.stamp = kept.stamp;
    EXPECT_EQ(CChangeClassifier::Compare(seen, kept), ChangeKind::kSilent);
}
