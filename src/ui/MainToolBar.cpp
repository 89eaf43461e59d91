/*
 * Builds the toolbar's controls in one step and places them in another. The constructor makes all
 * four, and the Add methods append them in whatever order the caller wants. Adding a hideable
 * choice stores the QAction that its Show method later switches, so the Add call must come first.
 * When counts arrive, both choices are rebuilt by the same helper, which keeps the user's
 * selection and raises no change signal. An item's data is an index plus 1, with 0 standing for no
 * restriction.
 */
#include "ui/MainToolBar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "dat/DatStatus.h"
#include "header/HeaderDiagnosis.h"
#include "ui/Resources.h"
#include "ui/ToolbarImages.h"

namespace {

constexpr int kDirComboWidth = 320;
constexpr int kFilterWidth = 200;

// The view carries its own length and need not end in a null byte, so the size is passed along.
// The signature matches the pText pointer of SetChoiceCounts.
QString DatStatusText(std::size_t nStatus) {
    const std::string_view strName = GetDatStatusName(static_cast<DatStatus>(nStatus));
    return QString::fromLatin1(strName.data(), static_cast<qsizetype>(strName.size()));
}

QString FindingText(std::size_t nFinding) {
    const std::string_view strCode = CHeaderDiagnosis::GetCode(static_cast<Finding>(nFinding));
    return QString::fromLatin1(strCode.data(), static_cast<qsizetype>(strCode.size()));
}

}  // namespace

CMainToolBar::CMainToolBar(QWidget* pParent)
    : QToolBar(pParent),
      m_wndDirCombo(new QComboBox(this)),
      m_pFilterEdit(new QLineEdit(this)),
      m_pDatStatusCombo(new QComboBox(this)),
      m_pFindingCombo(new QComboBox(this)) {
    setObjectName(QStringLiteral("MainToolBar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(kToolImageWidth, kToolImageHeight));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The right click ends here instead of passing to the parent, so a main window's own menu for
    // hiding toolbars does not open over this one.
    setContextMenuPolicy(Qt::PreventContextMenu);

    m_wndDirCombo->setObjectName(QStringLiteral("DirCombo"));
    m_wndDirCombo->setFixedWidth(kDirComboWidth);
    m_wndDirCombo->setEditable(false);
    m_wndDirCombo->setStatusTip(GetCommandPrompt(IDC_DIR_COMBO));
    m_wndDirCombo->setToolTip(GetCommandTip(IDC_DIR_COMBO));
    m_wndDirCombo->setWhatsThis(GetCommandPrompt(IDC_DIR_COMBO));
    m_wndDirCombo->setAccessibleName(GetCommandTip(IDC_DIR_COMBO));
    m_wndDirCombo->setAccessibleDescription(GetCommandPrompt(IDC_DIR_COMBO));
    // The face has no Linux counterpart; the font database substitutes its nearest sans serif
    // at the same 12-pixel height.
    m_font.setFamily(LoadResString(IDS_COMBO_FONT));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(12);
    m_wndDirCombo->setFont(m_font);

    m_pFilterEdit->setObjectName(QStringLiteral("Filter"));
    m_pFilterEdit->setPlaceholderText(QStringLiteral("Filter"));
    m_pFilterEdit->setClearButtonEnabled(true);
    m_pFilterEdit->setFixedWidth(kFilterWidth);
    const QString strPrompt = QStringLiteral(
        "Show only the ROMs whose file name, internal name or company holds this text");
    m_pFilterEdit->setStatusTip(strPrompt);
    m_pFilterEdit->setToolTip(strPrompt);
    m_pFilterEdit->setWhatsThis(strPrompt);
    m_pFilterEdit->setAccessibleName(QStringLiteral("Filter"));
    m_pFilterEdit->setAccessibleDescription(strPrompt);

    m_pDatStatusCombo->setObjectName(QStringLiteral("DatStatus"));
    m_pDatStatusCombo->addItem(QStringLiteral("All DAT Statuses"), 0);
    // Shifted by one because 0 is taken by the first item: status 0 is stored as 1, status 1 as 2.
    for (std::size_t i = 0; i < kDatStatusCount; ++i) {
        m_pDatStatusCombo->addItem(DatStatusText(i), static_cast<int>(i) + 1);
    }
    m_pDatStatusCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QString strStatusPrompt =
        QStringLiteral("Show only the ROMs with this status against the loaded DAT files");
    m_pDatStatusCombo->setStatusTip(strStatusPrompt);
    m_pDatStatusCombo->setToolTip(strStatusPrompt);
    m_pDatStatusCombo->setWhatsThis(strStatusPrompt);
    m_pDatStatusCombo->setAccessibleName(QStringLiteral("DAT status"));
    m_pDatStatusCombo->setAccessibleDescription(strStatusPrompt);
}

// Sets up the finding choice as well as adding it, unlike the other Add methods, whose widgets the
// constructor has prepared. Call it once: a second call would append another "All Findings".
void CMainToolBar::AddFindingCombo() {
    m_pFindingCombo->setObjectName(QStringLiteral("Finding"));
    // The findings join as searches find them (SetFindingCounts).
    m_pFindingCombo->addItem(QStringLiteral("All Findings"), 0);
    m_pFindingCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const QString strPrompt = QStringLiteral("Show only the ROMs whose header has this finding");
    m_pFindingCombo->setStatusTip(strPrompt);
    m_pFindingCombo->setToolTip(strPrompt);
    m_pFindingCombo->setWhatsThis(strPrompt);
    m_pFindingCombo->setAccessibleName(QStringLiteral("Header finding"));
    m_pFindingCombo->setAccessibleDescription(strPrompt);
    m_pFindingAction = addWidget(m_pFindingCombo);
    // Visibility goes through the action, since the toolbar's layout follows that and not the
    // widget's own flag.
    m_pFindingAction->setVisible(false);
}

void CMainToolBar::ShowFindings(bool bShow) {
    // Back to the first item before hiding, so that no invisible choice keeps narrowing the list.
    // The combo signals the change if another item was chosen.
    if (!bShow) m_pFindingCombo->setCurrentIndex(0);
    m_pFindingAction->setVisible(bShow);
}

void CMainToolBar::AddFilterEdit() {
    addWidget(m_pFilterEdit);
}

void CMainToolBar::AddDatStatusCombo() {
    m_pDatStatusAction = addWidget(m_pDatStatusCombo);
    m_pDatStatusAction->setVisible(false);
}

void CMainToolBar::ShowDatStatus(bool bShow) {
    if (!bShow) m_pDatStatusCombo->setCurrentIndex(0);
    m_pDatStatusAction->setVisible(bShow);
}

void CMainToolBar::SetDatStatusCounts(const std::array<int, kDatStatusCount>& counts) {
    SetChoiceCounts(*m_pDatStatusCombo, kDatChoiceRole, counts, DatStatusText);
}

void CMainToolBar::SetFindingCounts(const std::array<int, kFindingCount>& counts) {
    SetChoiceCounts(*m_pFindingCombo, kFindingChoiceRole, counts, FindingText);
}

void CMainToolBar::SetChoiceCounts(QComboBox& choice, int nRole, std::span<const int> counts,
                                   QString (*pText)(std::size_t)) {
    // Read before the items go. With no current item the data is invalid and toInt gives 0, the
    // unrestricted choice.
    const int nChosen = choice.currentData(nRole).toInt();
    // Removing and adding items moves the current index; without the blocker listeners would see
    // choices the user did not make.
    const QSignalBlocker blocker(&choice);
    while (choice.count() > 1) choice.removeItem(1);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const int nChoice = static_cast<int>(i) + 1;
        // With counts {134, 0, 2} and choice 2 selected, all three are listed, the second with
        // "(0)". With choice 1 selected the second is left out.
        if (counts[i] == 0 && nChoice != nChosen) continue;
        choice.addItem(pText(i) + QStringLiteral(" (%1)").arg(counts[i]), nChoice);
    }
    // Positions shift as items come and go, so the choice is found again by its data. findData
    // gives -1 if it is absent, which becomes the first item.
    choice.setCurrentIndex(std::max(0, choice.findData(nChosen, nRole)));
}

void CMainToolBar::AddDirCombo() {
    addWidget(m_wndDirCombo);
}
