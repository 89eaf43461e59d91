#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "header/HeaderDiagnosis.h"

// What the catalogue keeps of a file for its header diagnosis, beyond the header and the
// length a record holds anyway: the sum of its bytes, whether bank 10h holds a second logo,
// and the header of its last 32 KiB only where that is an MMM01's boot header (the one case a
// diagnosis reads it), so most records grow by three bytes.
class CKeptDiagnosis {
public:
    CKeptDiagnosis() = default;
    explicit CKeptDiagnosis(const DiagnosisEvidence& evidence);

    // The evidence as a record stands in for it, for a file of nLength bytes.
    DiagnosisEvidence Widen(std::uint64_t nLength) const;
    std::string_view Bytes() const { return m_bytes; }
    // False, leaving it as it was, unless the bytes are a kept diagnosis.
    bool Assign(std::string_view bytes);

    bool operator==(const CKeptDiagnosis&) const = default;

private:
    std::string m_bytes;
};
