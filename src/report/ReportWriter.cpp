/*
 * Gathers text in one buffer and passes any remainder to the sink on destruction.
 */
#include "report/ReportWriter.h"

CReportWriter::CReportWriter(const ReportSink& sink) : m_sink(sink) {
    m_text.reserve(kPiece * 2);
}

CReportWriter::~CReportWriter() {
    Flush();
}

void CReportWriter::Flush() {
    if (m_text.empty()) return;
    m_sink(m_text);
    m_text.clear();
}
