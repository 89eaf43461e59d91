#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Why a catalogue file cannot serve a search. The search then runs as it would without one.
enum class StoreProblem : std::uint8_t {
    kDamaged,      // not a database, or one whose pages or rows are broken
    kNewerSchema,  // written by a later Orbisco: left alone
    kForeign,      // a database of something else: left alone
    kReadOnly,
    kFull,  // the disk (or the file's page limit) is full; the search's writes were undone
    kBusy,  // another Orbisco held it for longer than the wait
    kCannotOpen,
    kFailed,
    kNotAFile,  // a device, folder, fifo or socket: never opened
};

class CStoreError : public std::runtime_error {
public:
    // strDetail is the database library's own message, shown after ours.
    CStoreError(StoreProblem problem, std::string strPath, std::string strDetail);

    StoreProblem GetProblem() const { return m_problem; }
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetDetail() const { return m_strDetail; }
    // "damaged", "written by a newer version of Orbisco", ...
    static std::string_view Describe(StoreProblem problem);

private:
    StoreProblem m_problem;
    std::string m_strPath;
    std::string m_strDetail;
};
