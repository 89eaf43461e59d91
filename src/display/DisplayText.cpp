#include "display/DisplayText.h"

#include "platform/TextConversion.h"

QString FileNameText(std::string_view strBytes) {
    // Not QString::fromStdU16String, nor fromUtf8: both take a leading U+FEFF or U+FFFE for
    // a byte order mark and drop it, or swap every character after it.
    const std::u16string strText = FileNameToUtf16(strBytes, StrayByteForm::kHexEscape);
    return QString(reinterpret_cast<const QChar*>(strText.data()),
                   static_cast<qsizetype>(strText.size()));
}

QString DecoderText(std::string_view strBytes) {
    const std::string strUtf8 = Cp1252ToUtf8(strBytes);
    return QString::fromUtf8(strUtf8.data(), static_cast<qsizetype>(strUtf8.size()));
}

QString ColumnText(std::string_view strBytes, ColumnEncoding encoding) {
    return encoding == ColumnEncoding::kFileSystem ? FileNameText(strBytes) : DecoderText(strBytes);
}
