#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dat/ContentHashes.h"
#include "dat/CrcPadding.h"
#include "dat/DatFile.h"
#include "dat/DatMatch.h"

// The loaded DATs in load order and the index that matches a file's hashes against them.
// Every rom of the set has a number: DAT load order, then file order. A lookup by size and
// CRC-32 is one hash-table probe.
class CDatSet {
public:
    struct RomRef {
        std::uint32_t nFile;
        std::uint32_t nGame;
        std::uint32_t nRom;
    };

    // Padding is only looked at up to this size: eight times the largest Game Boy ROM, so a
    // DAT that claims a huge rom cannot make every short file hash gigabytes of padding.
    static constexpr std::uint64_t kMaxPaddedSize = 64ull * 1024 * 1024;
    // A file is cut and padded at no more DAT sizes than this: every one costs each file a
    // lookup or two, and real sets have a hundred or so (the four of Game Boy and Color 87),
    // while a hostile DAT of a million sizes would cost every file seconds. Past it, the sizes
    // most roms have are kept; exact matches are looked up by size and CRC-32 whatever it is.
    static constexpr std::size_t kMaxCutSizes = 4096;

    CDatSet() = default;
    // The DATs in load order.
    explicit CDatSet(std::vector<CDatFile> files);
    // A match lists runs of the set's own index: a copy would hold other runs, and matches
    // made against this set would outlive it there. A move keeps the index where it is.
    CDatSet(const CDatSet&) = delete;
    CDatSet& operator=(const CDatSet&) = delete;
    CDatSet(CDatSet&&) = default;
    CDatSet& operator=(CDatSet&&) = default;

    bool IsEmpty() const { return m_files.empty(); }
    const std::vector<CDatFile>& GetFiles() const { return m_files; }
    std::size_t GetRomCount() const { return m_refs.size(); }
    const RomRef& GetRef(std::uint32_t nRom) const { return m_refs[nRom]; }
    const CDatFile& GetFileOf(std::uint32_t nRom) const;
    const DatGame& GetGameOf(std::uint32_t nRom) const;
    const DatRom& GetRom(std::uint32_t nRom) const;

    // What a hash sink needs: whether an MD5 can decide a match (a rom with an MD5 and no
    // SHA-1), the sizes of the matchable roms (ascending, each once, none zero, at most
    // kMaxCutSizes) where a file may be an overdump or trimmed, the padding math over those up
    // to kMaxPaddedSize, and whether a rom of a size and CRC-32 exists.
    bool NeedsMd5() const { return m_bNeedsMd5; }
    const std::vector<std::uint64_t>& GetSizes() const { return m_sizes; }
    const CCrcPadding& GetPadding() const { return m_padding; }
    bool HasCandidates(std::uint64_t nSize, std::uint32_t nCrc32) const;

    DatMatch Match(const ContentHashes& hashes) const;
    // The rom a match's status comes from: for good, the first that is no bad dump, else the
    // first listed. The match lists one.
    std::uint32_t GetVerdictRom(const DatMatch& match) const;
    // The first rom whose name less its extension is strFileName's, and whose size is nSize.
    std::optional<std::uint32_t> FindNamesake(std::string_view strFileName,
                                              std::uint64_t nSize) const;
    // Whether a content's own length, CRC-32, SHA-1 (and MD5) decide its match: a rom of that
    // size and CRC-32 makes it exact (good, bad or mismatch) before anything else; without
    // one, a shorter rom could be its beginning, or a longer one its padded form, and only
    // their hashes, taken in a read, can tell.
    bool IsSettledByWhole(std::uint64_t nLength, std::uint32_t nCrc32) const;

    // The roms no catalogued file is: found[n] is set for every rom a good or bad match
    // lists (MarkFound, once for the roms many files match alike); a nodump rom is always
    // missing.
    void MarkFound(const DatMatch& match, std::vector<bool>& found) const;
    std::vector<std::uint32_t> ListMissing(const std::vector<bool>& found) const;

private:
    struct Key {
        std::uint64_t nSize;
        std::uint32_t nCrc32;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    // A key's roms in m_byKey, and its classes in m_classes: none there when its roms are
    // all of one class, as nearly every key's are.
    struct Range {
        std::uint32_t nBegin;
        std::uint32_t nCount;
        std::uint32_t nFirstClass;
        std::uint32_t nClasses;
    };
    // Roms of one key alike in all a match asks of them (the hash that decides it, and
    // whether a bad dump), ascending in m_byClass: a match lists whole classes.
    struct Class {
        std::uint32_t nBegin;
        std::uint32_t nCount;
    };

    void Index();
    // m_sizes cut down to the kMaxCutSizes sizes most roms have (smaller first among equals).
    void KeepCommonSizes(const std::vector<std::uint32_t>& romCounts);
    // Splits a key's roms (m_byKey from nBegin, nCount of them) into their classes, where
    // they are of more than one.
    void AddClasses(std::uint32_t nBegin, std::uint32_t nCount, Range& range);
    bool IsEqual(const DatRom& rom, const Sha1Digest& sha1, const Md5Digest& md5,
                 bool bHasMd5) const;
    // The classes of that key whose hashes are equal, added to roms.
    void CollectEqual(const SizedHashes& hashes, bool bHasMd5, CRomNumbers& roms) const;

    std::vector<CDatFile> m_files;
    std::vector<RomRef> m_refs;
    // Rom numbers by their names less the extension, ascending in each.
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_byStem;
    std::vector<std::uint32_t> m_byKey;    // rom numbers grouped by key, ascending in each group
    std::vector<std::uint32_t> m_byClass;  // those of keys of several classes, by class
    std::vector<Class> m_classes;
    std::unordered_map<Key, Range, KeyHash> m_index;
    std::vector<std::uint64_t> m_sizes;
    CCrcPadding m_padding;
    bool m_bNeedsMd5 = false;
};
