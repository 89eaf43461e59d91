#include "ui/GameboyInfosFormView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "catalog/ColumnTable.h"
#include "dat/DatVerifier.h"
#include "dat/OneGameChoice.h"
#include "display/DisplayText.h"
#include "header/DiagnosisSink.h"
#include "header/GameboyHeader.h"
#include "header/HeaderDiagnosis.h"
#include "platform/ArchiveError.h"
#include "platform/FileError.h"
#include "platform/RomSource.h"
#include "platform/StreamArchive.h"
#include "report/ReportText.h"
#include "ui/MessageBox.h"

namespace {

using H = CGameboyHeader;

// A box that shows a header fact: it looks like any check box but ignores clicks and keys,
// so the user cannot tick what the header does not say.
class CShownCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // No point counts as part of the button, so the mouse cannot toggle it; setChecked still
    // works, and ShowHeader relies on that.
    bool hitButton(const QPoint&) const override { return false; }
    // An ignored key event goes on to the parent widget, so keys the box does not use are not
    // swallowed.
    void keyPressEvent(QKeyEvent* pEvent) override { pEvent->ignore(); }
    void keyReleaseEvent(QKeyEvent* pEvent) override { pEvent->ignore(); }
};

struct FieldInfo {
    const char* szName;   // object name
    const char* szLabel;  // the label beside the field
};

// Indexed by Field, so the rows must stand in the order of that enumeration; a swapped pair would
// give a field its neighbour's label and object name.
constexpr FieldInfo kFieldInfo[CGameboyInfosFormView::kFieldCount] = {
    {"FileName", "File Name:"}, {"InternalName", "Internal Name:"}, {"Version", "Version No.:"},
    {"Licensee", "Licensee:"},  {"RomBanks", "ROM Banks:"},         {"RomSize", "ROM Size:"},
    {"MbcType", "MBC Type:"},   {"Checksum", "Checksum:"},          {"Complement", "Complement:"},
    {"RamBanks", "RAM Banks:"}, {"RamSize", "RAM Size:"},
};

struct BoxInfo {
    const char* szName;
    const char* szText;
    bool (*pTest)(H::Header);
};

// Indexed by Box in the same way. ShowHeader calls pTest for every row, so none may be null. GB
// and GBC are separate tests: a header that IsGBC accepts and IsGBCOnly does not ticks both boxes.
constexpr BoxInfo kBoxInfo[CGameboyInfosFormView::kBoxCount] = {
    {"Gb", "GB", [](H::Header h) { return !H::IsGBCOnly(h); }},
    {"Sgb", "SGB", &H::IsSGB},
    {"Gbc", "GBC", [](H::Header h) { return H::IsGBCOnly(h) || H::IsGBC(h); }},
    {"Japanese", "Japanese", &H::IsJapanese},
    {"Tama5", "Bandai TAMA5", &H::IsTAMA5},
    {"PocketCamera", "Pocket Camera", &H::IsPocketCamera},
    {"HuC1", "Hudson HuC-1", &H::IsHuC1},
    {"HuC3", "Hudson HuC-3", &H::IsHuC3},
    {"Mmm01", "MMM01", &H::IsMMM01},
    {"Timer", "Timer", &H::HasTimer},
    {"Battery", "Battery", &H::HasBattery},
    {"Rumble", "Rumble Pak", &H::HasRumble},
};

const QColor kMarkText(255, 0, 0);
const QColor kMarkBackground(192, 192, 192);

// The bank count decides, so a header without RAM reads "No RAM" and not a size of nothing.
// Otherwise two forms of the same size are joined, in the pattern "128 KByte = 1 MBit".
QString RamSizeText(H::Header h) {
    if (H::GetRamBanks(h) == 0) return QStringLiteral("No RAM");
    return DecoderText(H::GetRamSizeText(h, 1) + " = " + H::GetRamSizeText(h, 0));
}

// A screen reader names a field by its label, without the colon, and says where it is from.
void NameField(QLineEdit& edit, const char* szLabel) {
    QString strName = QString::fromLatin1(szLabel);
    if (strName.endsWith(QLatin1Char(':'))) strName.chop(1);
    edit.setAccessibleName(strName);
    edit.setAccessibleDescription(QStringLiteral("%1 of the selected ROM").arg(strName));
}

QLabel* MakeLabel(const char* szText) {
    auto* pLabel = new QLabel(QString::fromLatin1(szText));
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
}

}  // namespace

CGameboyInfosFormView::CGameboyInfosFormView(COrbiscoDoc& doc, QWidget* pParent)
    : QWidget(pParent), m_doc(doc) {
    // The groups keep the form's own size in the top left corner however wide the pane is.
    auto* pForm = new QWidget;
    auto* pGroups = new QVBoxLayout(pForm);
    pGroups->setContentsMargins(0, 0, 0, 0);
    pGroups->addWidget(MakeBasicInfo());
    pGroups->addWidget(MakeRomInfo());
    pGroups->addWidget(MakeSramInfo(), 0, Qt::AlignLeft);
    pGroups->addWidget(MakeDatInfo());
    pGroups->addWidget(MakeDiagnosisInfo());
    auto* pPage = new QWidget;
    auto* pPageLayout = new QVBoxLayout(pPage);
    pPageLayout->addWidget(pForm, 0, Qt::AlignLeft | Qt::AlignTop);
    // A pane smaller than the form scrolls it, so no field is ever out of reach and the
    // form never holds the window larger than a small screen.
    auto* pScroll = new QScrollArea;
    pScroll->setObjectName(QStringLiteral("FormScroll"));
    // No stop of its own for Tab: the fields are the stops, and it scrolls to each.
    pScroll->setFocusPolicy(Qt::NoFocus);
    pScroll->setFrameShape(QFrame::NoFrame);
    pScroll->setWidgetResizable(true);
    pScroll->setWidget(pPage);
    // A field reached by Shift+Tab from outside the panel is scrolled to as well.
    connect(qApp, &QApplication::focusChanged, pScroll, [pScroll](QWidget*, QWidget* pNow) {
        if (pNow != nullptr && pScroll->widget()->isAncestorOf(pNow))
            pScroll->ensureWidgetVisible(pNow);
    });
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pScroll);
    m_doc.AddView(this);
}

CGameboyInfosFormView::~CGameboyInfosFormView() {
    // Undoes the AddView of the constructor while the form is still whole, so the document must
    // still exist at this point.
    m_doc.RemoveView(this);
}

QLineEdit* CGameboyInfosFormView::MakeField(Field field, int nWidthDu, const char* szWidest) {
    auto* pEdit = new QLineEdit;
    pEdit->setObjectName(QString::fromLatin1(kFieldInfo[field].szName));
    pEdit->setReadOnly(true);
    NameField(*pEdit, kFieldInfo[field].szLabel);
    // Widths follow the form's original proportions: a dialog unit is a quarter of the
    // font's average character width. Fonts wider than the original's get room for the
    // longest common text.
    int nWidth = nWidthDu * fontMetrics().averageCharWidth() / 4 + 8;
    if (szWidest != nullptr) {
        nWidth =
            std::max(nWidth, fontMetrics().horizontalAdvance(QString::fromLatin1(szWidest)) + 12);
    }
    pEdit->setFixedWidth(nWidth);
    m_fields[field] = pEdit;
    return pEdit;
}

QWidget* CGameboyInfosFormView::MakeBox(Box box, bool bFramed) {
    auto* pBox = new CShownCheckBox(QString::fromLatin1(kBoxInfo[box].szText));
    pBox->setObjectName(QString::fromLatin1(kBoxInfo[box].szName));
    pBox->setFocusPolicy(Qt::NoFocus);
    pBox->setAccessibleDescription(QStringLiteral("Ticked when the selected ROM's header says so"));
    m_boxes[box] = pBox;
    if (!bFramed) return pBox;
    auto* pFrame = new QFrame;
    pFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pFrame->setLineWidth(2);
    auto* pLayout = new QVBoxLayout(pFrame);
    pLayout->setContentsMargins(3, 0, 3, 0);
    pLayout->addWidget(pBox);
    return pFrame;
}

QWidget* CGameboyInfosFormView::MakeDatInfo() {
    m_pDatGroup = new QGroupBox(QStringLiteral("DAT"));
    m_pDatGroup->setObjectName(QStringLiteral("DatGroup"));
    auto* pGrid = new QGridLayout(m_pDatGroup);
    const std::pair<const char*, int> rows[kDatFieldCount] = {
        {"Status:", 60}, {"Game:", 136}, {"ROM:", 136}, {"CRC-32:", 60},
        {"SHA-1:", 136}, {"DAT:", 136},  {"1G1R:", 136}};
    for (int i = 0; i < kDatFieldCount; ++i) {
        QLabel* pLabel = MakeLabel(rows[i].first);
        pGrid->addWidget(pLabel, i, 0);
        if (i == kDatOneGame) m_pOneGameLabel = pLabel;
        // Read-only line edits: the hashes can be selected and copied.
        auto* pEdit = new QLineEdit;
        pEdit->setReadOnly(true);
        NameField(*pEdit, rows[i].first);
        pEdit->setFixedWidth(rows[i].second * fontMetrics().averageCharWidth() / 4 + 8);
        pGrid->addWidget(pEdit, i, 1, Qt::AlignLeft);
        m_datFields[i] = pEdit;
    }
    m_datFields[kDatSha1]->setMinimumWidth(fontMetrics().horizontalAdvance(QString(40, u'D')) + 12);
    m_pOneGameLabel->hide();
    m_datFields[kDatOneGame]->hide();
    pGrid->setColumnStretch(2, 1);
    m_pDatGroup->hide();
    return m_pDatGroup;
}

QWidget* CGameboyInfosFormView::MakeDiagnosisInfo() {
    m_pDiagnosisGroup = new QGroupBox(QStringLiteral("Diagnosis"));
    m_pDiagnosisGroup->setObjectName(QStringLiteral("DiagnosisGroup"));
    auto* pGrid = new QGridLayout(m_pDiagnosisGroup);
    pGrid->addWidget(MakeLabel("Cartridge (Today):"), 0, 0);
    m_pCartridgeToday = new QLineEdit;
    m_pCartridgeToday->setObjectName(QStringLiteral("CartridgeToday"));
    m_pCartridgeToday->setReadOnly(true);
    NameField(*m_pCartridgeToday, "Cartridge (Today):");
    m_pCartridgeToday->setFixedWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("MBC7+SENSOR+RUMBLE+RAM+BATTERY")) + 12);
    pGrid->addWidget(m_pCartridgeToday, 0, 1, Qt::AlignLeft);
    // Plain text that can be selected and copied: a file name in a sentence is never markup.
    m_pFindings = new QPlainTextEdit;
    m_pFindings->setObjectName(QStringLiteral("Findings"));
    m_pFindings->setReadOnly(true);
    m_pFindings->setAccessibleName(QStringLiteral("Findings"));
    m_pFindings->setAccessibleDescription(QStringLiteral(
        "What the header of the selected ROM would stop or mislead, a sentence each"));
    m_pFindings->setMinimumWidth(fontMetrics().averageCharWidth() * 60);
    m_pFindings->setFixedHeight(fontMetrics().lineSpacing() * 8);
    pGrid->addWidget(m_pFindings, 1, 0, 1, 3);
    pGrid->setColumnStretch(2, 1);
    m_pDiagnosisGroup->hide();
    return m_pDiagnosisGroup;
}

void CGameboyInfosFormView::SetDiagnosis(bool bOn) {
    m_bDiagnosis = bOn;
    m_pCartridgeToday->clear();
    m_pFindings->clear();
    m_pDiagnosisGroup->setVisible(bOn);
}

void CGameboyInfosFormView::ShowDiagnosis(const std::string& strFileName, const HeaderBlock& block,
                                          const DiagnosisEvidence& evidence) {
    const HeaderDiagnosis diagnosis = CHeaderDiagnosis::Diagnose(block, strFileName, evidence);
    m_pCartridgeToday->setText(DecoderText(CHeaderDiagnosis::GetCartridgeName(diagnosis)));
    m_pCartridgeToday->setCursorPosition(0);
    QStringList sentences;
    for (const std::string& strSentence :
         CHeaderDiagnosis::Describe(block, strFileName, evidence)) {
        // The file name in a sentence is a name's bytes; the rest is ASCII.
        sentences << FileNameText(strSentence);
    }
    m_pFindings->setPlainText(sentences.isEmpty() ? QStringLiteral("No findings.")
                                                  : sentences.join(QLatin1Char('\n')));
}

// The pointer is kept and used at later selections, so the verifier must live until another one or
// null is set. The fields are emptied because they came from the previous verifier, and they fill
// again at the next selection.
void CGameboyInfosFormView::SetDatVerifier(const CDatVerifier* pVerifier) {
    m_pDat = pVerifier;
    for (QLineEdit* pEdit : m_datFields) pEdit->clear();
    m_pDatGroup->setVisible(pVerifier != nullptr);
}

void CGameboyInfosFormView::SetOneGame(const COneGameChoice* pOneGame) {
    m_pOneGame = pOneGame;
    m_pOneGameLabel->setVisible(pOneGame != nullptr);
    m_datFields[kDatOneGame]->setVisible(pOneGame != nullptr);
    m_datFields[kDatOneGame]->clear();
}

void CGameboyInfosFormView::ShowDat(int nEntry) {
    for (QLineEdit* pEdit : m_datFields) pEdit->clear();
    const DatVerdict* pVerdict = m_pDat ? m_pDat->GetVerdict(nEntry) : nullptr;
    if (pVerdict == nullptr) return;
    ShowOneGame(nEntry);
    const std::string_view strStatus = GetDatStatusName(pVerdict->match.status);
    m_datFields[kDatStatus]->setText(
        QString::fromLatin1(strStatus.data(), static_cast<qsizetype>(strStatus.size())));
    m_datFields[kDatCrc32]->setText(QString::asprintf("%08X", pVerdict->nCrc32));
    m_datFields[kDatSha1]->setText(
        QString::fromStdString(UpperHex(pVerdict->sha1.data(), pVerdict->sha1.size())));
    if (pVerdict->nNear) {
        m_datFields[kDatRom]->setText(FileNameText(m_pDat->DescribeNear(*pVerdict->nNear)));
        m_datFields[kDatRom]->setToolTip(m_datFields[kDatRom]->text());
    }
    if (pVerdict->match.roms.empty()) return;
    // The rom the status comes from; the rest are in the reports.
    const CDatSet& set = m_pDat->GetSet();
    const std::uint32_t nRom = m_pDat->GetVerdictRom(pVerdict->match);
    m_datFields[kDatGame]->setText(FileNameText(set.GetGameOf(nRom).strName));
    m_datFields[kDatRom]->setText(FileNameText(set.GetRom(nRom).strName));
    const CDatFile& file = set.GetFileOf(nRom);
    m_datFields[kDatFile]->setText(FileNameText(file.GetLabel()));
    for (QLineEdit* pEdit : m_datFields) pEdit->setCursorPosition(0);
}

// "Tetris: kept: World before Japan", the group's title and the reason.
void CGameboyInfosFormView::ShowOneGame(int nEntry) {
    const OneGameVerdict* pVerdict = m_pOneGame ? m_pOneGame->GetVerdict(nEntry) : nullptr;
    if (pVerdict == nullptr) return;
    m_datFields[kDatOneGame]->setText(FileNameText(
        m_pOneGame->GetGroups()[pVerdict->nGroup].strTitle + ": " + pVerdict->strReason));
    m_datFields[kDatOneGame]->setToolTip(m_datFields[kDatOneGame]->text());
}

QWidget* CGameboyInfosFormView::MakeBasicInfo() {
    auto* pGroup = new QGroupBox(QStringLiteral("Basic Info"));
    auto* pGrid = new QGridLayout(pGroup);
    pGrid->addWidget(MakeLabel(kFieldInfo[kFileName].szLabel), 0, 0);
    // The file name is the widest field and spans two columns, the second of which holds the tick
    // boxes in the rows below.
    pGrid->addWidget(MakeField(kFileName, 136), 0, 1, 1, 2, Qt::AlignLeft);
    const std::pair<Field, int> rows[] = {{kInternalName, 79}, {kVersion, 40}, {kLicensee, 79}};
    int nRow = 1;
    for (const auto& [field, nWidth] : rows) {
        pGrid->addWidget(MakeLabel(kFieldInfo[field].szLabel), nRow, 0);
        pGrid->addWidget(MakeField(field, nWidth), nRow, 1, Qt::AlignLeft);
        ++nRow;
    }
    auto* pBoxes = new QVBoxLayout;
    pBoxes->setSpacing(0);
    for (Box box : {kBoxGb, kBoxSgb, kBoxGbc, kBoxJapanese}) pBoxes->addWidget(MakeBox(box, true));
    // The boxes stand beside the three rows after the file name. A row added to the table above
    // needs a larger span here.
    pGrid->addLayout(pBoxes, 1, 2, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    // An empty last column takes the spare width, so labels and fields stay together on the left.
    pGrid->setColumnStretch(3, 1);
    return pGroup;
}

QWidget* CGameboyInfosFormView::MakeRomInfo() {
    auto* pGroup = new QGroupBox(QStringLiteral("ROM Info"));
    auto* pGrid = new QGridLayout(pGroup);
    struct Row {
        Field field;
        int nWidth;
        const char* szWidest;
    };
    // Only the ROM size has a sample text, because its two joined forms can outgrow the 79 units
    // in a broad font.
    const Row rows[] = {
        {kRomBanks, 40, nullptr}, {kRomSize, 79, "12 MBit = 1.5 MByte"}, {kMbcType, 40, nullptr}};
    int nRow = 0;
    for (const auto& [field, nWidth, szWidest] : rows) {
        pGrid->addWidget(MakeLabel(kFieldInfo[field].szLabel), nRow, 0);
        pGrid->addWidget(MakeField(field, nWidth, szWidest), nRow, 1, Qt::AlignLeft);
        ++nRow;
    }
    auto* pAddOns = new QVBoxLayout;
    pAddOns->setSpacing(0);
    for (Box box : {kBoxTimer, kBoxBattery, kBoxRumble}) pAddOns->addWidget(MakeBox(box, true));
    pGrid->addLayout(pAddOns, 0, 2, 3, 1, Qt::AlignLeft | Qt::AlignTop);

    // The chip boxes have a grid of their own, so their column widths do not push the fields above
    // apart. They go without frames and are indented by the left margin of 16.
    auto* pChips = new QGridLayout;
    pChips->setContentsMargins(16, 4, 0, 4);
    pChips->setVerticalSpacing(0);
    pChips->addWidget(MakeBox(kBoxTama5, false), 0, 0);
    pChips->addWidget(MakeBox(kBoxHuC1, false), 0, 1);
    pChips->addWidget(MakeBox(kBoxPocketCamera, false), 1, 0);
    pChips->addWidget(MakeBox(kBoxHuC3, false), 1, 1);
    pChips->addWidget(MakeBox(kBoxMmm01, false), 2, 0);
    pChips->setColumnStretch(2, 1);
    pGrid->addLayout(pChips, 3, 0, 1, 4);

    // Both sums share one line in a nested row, which begins in the field column so that the
    // checksum lines up with the fields above.
    auto* pSums = new QHBoxLayout;
    pSums->addWidget(MakeField(kChecksum, 32));
    pSums->addSpacing(8);
    pSums->addWidget(MakeLabel(kFieldInfo[kComplement].szLabel));
    pSums->addWidget(MakeField(kComplement, 32));
    pSums->addStretch(1);
    pGrid->addWidget(MakeLabel(kFieldInfo[kChecksum].szLabel), 4, 0);
    pGrid->addLayout(pSums, 4, 1, 1, 3);
    pGrid->setColumnStretch(3, 1);
    return pGroup;
}

QWidget* CGameboyInfosFormView::MakeSramInfo() {
    auto* pGroup = new QGroupBox(QStringLiteral("SRAM Info"));
    auto* pGrid = new QGridLayout(pGroup);
    pGrid->addWidget(MakeLabel(kFieldInfo[kRamBanks].szLabel), 0, 0);
    pGrid->addWidget(MakeField(kRamBanks, 40), 0, 1, Qt::AlignLeft);
    pGrid->addWidget(MakeLabel(kFieldInfo[kRamSize].szLabel), 1, 0);
    pGrid->addWidget(MakeField(kRamSize, 72, "128 KByte = 1 MBit"), 1, 1, Qt::AlignLeft);
    return pGroup;
}

void CGameboyInfosFormView::OnUpdate(CDocView*, int nHint) {
    if (nHint == HINT_CATALOG_EMPTIED) {
        // A search on a thread of its own empties the catalogue there; the panel follows on
        // its own thread, without holding the search.
        if (QThread::currentThread() != thread()) {
            // By name, so nothing of the search's thread's making is handed over through
            // Qt's queue, a hand-over ThreadSanitizer cannot follow.
            QMetaObject::invokeMethod(this, "Clear", Qt::QueuedConnection);
            return;
        }
        Clear();
        return;
    }
    if (nHint < HINT_ROM_SELECTED || nHint > HINT_ROM_SELECTED_LAST) return;
    if (m_doc.m_nSelected < 0 || m_doc.m_nSelected >= m_doc.GetEntryCount()) return;
    const RomLocator& locator = m_doc.GetEntry(m_doc.m_nSelected).m_locator;
    HeaderBlock h{};
    DiagnosisEvidence evidence;
    QLineEdit* const pName = GetField(kFileName);
    const QString strShown = pName->text();
    if (locator.IsMember() && CStreamArchive::IsStreamArchivePath(locator.strPath)) {
        // A 7z or RAR member is reached by decompressing everything before it, which can
        // take a while: the panel says so until the header is read.
        pName->setText(QStringLiteral("Reading from the archive, every member before it..."));
        pName->repaint();
    }
    try {
        // Read afresh: the panel shows the ROM as it is now, the list as the scan read it.
        const std::unique_ptr<IRomSource> pSource = OpenRomSource(locator);
        h = pSource->GetHeader();
        if (m_bDiagnosis) evidence = CDiagnosisSink::Read(*pSource);
    } catch (const CFileError& error) {
        // The file went away or became unreadable since the scan: the previous entry stays
        // shown, with its own marks, and the user learns why.
        pName->setText(strShown);
        ShowOrbiscoMessage(this, FileNameText(error.GetPath()) + QStringLiteral(": ") +
                                     QString::fromLocal8Bit(error.GetReason()));
        return;
    } catch (const CArchiveError& error) {
        // The member's archive changed since the scan: as for a file, the entry stays.
        pName->setText(strShown);
        const RomLocator where{error.GetArchive(), error.GetMember()};
        ShowOrbiscoMessage(this, FileNameText(where.GetDisplayPath()) + QStringLiteral(": ") +
                                     QString::fromStdString(error.GetReason()));
        return;
    }
    const int nStatus = nHint - HINT_ROM_SELECTED;
    m_bMarkRomSize = nStatus == kRomBadSize;
    m_bMarkChecksum = nStatus == kRomBadChecksum || nStatus == kRomBadChecksumComplement;
    m_bMarkComplement = nStatus == kRomBadComplement || nStatus == kRomBadChecksumComplement;
    // A member shows its archive's name, '#' and its path inside it.
    const std::string strArchiveName =
        locator.IsMember() ? RomLocator{locator.strPath, {}}.GetFileName() : std::string();
    ShowHeader(
        locator.IsMember() ? strArchiveName + '#' + locator.strMember : locator.GetFileName(), h);
    ApplyMarks();
    ShowDat(m_doc.m_nSelected);
    // The member's own name decides the extension findings, as in the list.
    if (m_bDiagnosis) ShowDiagnosis(m_doc.GetEntry(m_doc.m_nSelected).m_strFileName, h, evidence);
}

void CGameboyInfosFormView::ShowHeader(const std::string& strFileName, const HeaderBlock& block) {
    const H::Header h = block.data();
    // The fields the list shows too read exactly as its columns.
    const RowSource row{block, strFileName};
    // Takes a text from the list's own column definition and decodes it with that column's
    // encoding, so panel and list cannot drift apart.
    const auto column = [&row](ColumnId id) {
        const ColumnDef& def = GetColumn(id);
        return ColumnText(def.pText(row), def.encoding);
    };
    // The texts stand in the order of Field, since the loop below pairs them with m_fields by
    // index. The mask keeps the checksum to four digits even if the value comes sign-extended: -1
    // reads FFFFh and not FFFFFFFFh.
    const QString texts[kFieldCount] = {
        column(ColumnId::kFileName),
        column(ColumnId::kInternalName),
        column(ColumnId::kVersion),
        column(ColumnId::kCompany),
        column(ColumnId::kRomBanks),
        DecoderText(H::GetRomSizeText(h, 1) + " = " + H::GetRomSizeText(h, 0)),
        DecoderText(H::GetMBCText(h)),
        QString::asprintf("%04Xh", static_cast<unsigned>(H::GetChecksum(h) & 0xFFFF)),
        QString::asprintf("%02Xh", static_cast<unsigned>(H::GetComplement(h))),
        QString::asprintf("%d", static_cast<int>(H::GetRamBanks(h))),
        RamSizeText(h),
    };
    for (int i = 0; i < kFieldCount; ++i) {
        m_fields[i]->setText(texts[i]);
        // Shows the start of a long text, as in ShowDat.
        m_fields[i]->setCursorPosition(0);
    }
    for (int i = 0; i < kBoxCount; ++i) m_boxes[i]->setChecked(kBoxInfo[i].pTest(h));
}

void CGameboyInfosFormView::Clear() {
    for (QLineEdit* pField : m_fields) pField->clear();
    // The DAT group speaks of the ROM the rest shows, or of none.
    for (QLineEdit* pEdit : m_datFields) pEdit->clear();
    for (QCheckBox* pBox : m_boxes) pBox->setChecked(false);
    m_bMarkRomSize = false;
    m_bMarkChecksum = false;
    m_bMarkComplement = false;
    ApplyMarks();
    m_pCartridgeToday->clear();
    m_pFindings->clear();
}

void CGameboyInfosFormView::ApplyMarks() {
    const std::pair<Field, bool> marks[] = {
        {kRomSize, m_bMarkRomSize}, {kChecksum, m_bMarkChecksum}, {kComplement, m_bMarkComplement}};
    // Goes through all three fields each time, marked or not, so a field that was red for the last
    // ROM returns to normal for a good one.
    for (const auto& [field, bMarked] : marks) {
        QPalette palette;  // an empty palette inherits the panel's colours
        if (bMarked) {
            // Starts from the field's present palette, so that only the text and background
            // colours differ from its neighbours.
            palette = m_fields[field]->palette();
            palette.setColor(QPalette::Text, kMarkText);
            palette.setColor(QPalette::Base, kMarkBackground);
        }
        m_fields[field]->setPalette(palette);
    }
}
