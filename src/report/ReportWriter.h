#pragma once

#include <cstddef>
#include <string>

#include "report/CatalogReport.h"

// Hands the text to the sink whenever a good piece has gathered, so the report of a large
// catalogue never sits in memory as a whole.
class CReportWriter {
public:
    explicit CReportWriter(const ReportSink& sink);
    ~CReportWriter();
    CReportWriter(const CReportWriter&) = delete;
    CReportWriter& operator=(const CReportWriter&) = delete;

    std::string& Text() { return m_text; }
    // Passes the text on once a piece has gathered.
    void Piece() {
        if (m_text.size() >= kPiece) Flush();
    }
    void Flush();

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    const ReportSink& m_sink;
    std::string m_text;
};
