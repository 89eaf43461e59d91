#pragma once

#include <QWidget>
#include <array>

#include "catalog/OrbiscoDoc.h"
#include "header/HeaderBlock.h"

class CDatVerifier;
class COneGameChoice;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
struct DiagnosisEvidence;

// The right-hand panel: the decoded header of the entry selected in the list. It reads the
// file afresh on every selection hint, so it shows what the file holds now.
class CGameboyInfosFormView : public QWidget, public CDocView {
    Q_OBJECT
public:
    enum Field {
        kFileName,
        kInternalName,
        kVersion,
        kLicensee,
        kRomBanks,
        kRomSize,
        kMbcType,
        kChecksum,
        kComplement,
        kRamBanks,
        kRamSize,
        kFieldCount
    };
    enum Box {
        kBoxGb,
        kBoxSgb,
        kBoxGbc,
        kBoxJapanese,
        kBoxTama5,
        kBoxPocketCamera,
        kBoxHuC1,
        kBoxHuC3,
        kBoxMmm01,
        kBoxTimer,
        kBoxBattery,
        kBoxRumble,
        kBoxCount
    };

    // Registers with doc.AddView; the destructor unregisters.
    CGameboyInfosFormView(COrbiscoDoc& doc, QWidget* pParent = nullptr);
    ~CGameboyInfosFormView() override;

    // Hints 10 to 19 (HINT_ROM_SELECTED plus the status) show doc.GetEntry(doc.m_nSelected);
    // HINT_CATALOG_EMPTIED blanks the panel; every other hint is ignored.
    void OnUpdate(CDocView* pSender, int nHint) override;

    // The DAT group: shown while DATs are loaded, with the selected entry's verdict.
    enum DatField {
        kDatStatus,
        kDatGame,
        kDatRom,
        kDatCrc32,
        kDatSha1,
        kDatFile,
        kDatOneGame,
        kDatFieldCount
    };
    void SetDatVerifier(const CDatVerifier* pVerifier);
    // With One Game, One ROM on: the DAT group's 1G1R row says the entry's group and why it
    // is kept or not; without, the row is hidden.
    void SetOneGame(const COneGameChoice* pOneGame);
    QGroupBox* GetDatGroup() const { return m_pDatGroup; }
    QLineEdit* GetDatField(DatField field) const { return m_datFields[field]; }

    // The Diagnosis group: shown while the header diagnosis is on, with today's cartridge name
    // and a sentence per finding of the selected ROM, read from the whole file afresh.
    void SetDiagnosis(bool bOn);
    QGroupBox* GetDiagnosisGroup() const { return m_pDiagnosisGroup; }
    QLineEdit* GetCartridgeTodayField() const { return m_pCartridgeToday; }
    QPlainTextEdit* GetFindingsText() const { return m_pFindings; }

    QLineEdit* GetField(Field field) const { return m_fields[field]; }
    QCheckBox* GetBox(Box box) const { return m_boxes[box]; }

private:
    QWidget* MakeBasicInfo();
    QWidget* MakeRomInfo();
    QWidget* MakeSramInfo();
    // szWidest: the longest common text, which the field is made wide enough to show whole.
    QLineEdit* MakeField(Field field, int nWidthDu, const char* szWidest = nullptr);
    QWidget* MakeBox(Box box, bool bFramed);
    QWidget* MakeDatInfo();
    void ShowDat(int nEntry);
    QWidget* MakeDiagnosisInfo();
    void ShowDiagnosis(const std::string& strFileName, const HeaderBlock& block,
                       const DiagnosisEvidence& evidence);
    void ShowOneGame(int nEntry);
    void ShowHeader(const std::string& strFileName, const HeaderBlock& h);
    void ApplyMarks();
    // Invoked by name from the search's thread (see OnUpdate).
    Q_INVOKABLE void Clear();

    COrbiscoDoc& m_doc;
    std::array<QLineEdit*, kFieldCount> m_fields{};
    std::array<QCheckBox*, kBoxCount> m_boxes{};
    bool m_bMarkRomSize = false;
    bool m_bMarkChecksum = false;
    bool m_bMarkComplement = false;
    const CDatVerifier* m_pDat = nullptr;
    const COneGameChoice* m_pOneGame = nullptr;
    QLabel* m_pOneGameLabel = nullptr;
    QGroupBox* m_pDatGroup = nullptr;
    std::array<QLineEdit*, kDatFieldCount> m_datFields{};
    bool m_bDiagnosis = false;
    QGroupBox* m_pDiagnosisGroup = nullptr;
    QLineEdit* m_pCartridgeToday = nullptr;
    QPlainTextEdit* m_pFindings = nullptr;
};
