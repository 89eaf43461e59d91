#include "ui/MainToolBar.h"

#include <QComboBox>

#include "ui/Resources.h"
#include "ui/ToolbarImages.h"

namespace {

constexpr int kDirComboWidth = 320;

}  // namespace

CMainToolBar::CMainToolBar(QWidget* pParent)
    : QToolBar(pParent), m_wndDirCombo(new QComboBox(this)) {
    setObjectName(QStringLiteral("MainToolBar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(kToolImageWidth, kToolImageHeight));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);

    m_wndDirCombo->setObjectName(QStringLiteral("DirCombo"));
    m_wndDirCombo->setFixedWidth(kDirComboWidth);
    m_wndDirCombo->setEditable(false);
    m_wndDirCombo->setStatusTip(GetCommandPrompt(IDC_DIR_COMBO));
    m_wndDirCombo->setToolTip(GetCommandTip(IDC_DIR_COMBO));
    m_wndDirCombo->setWhatsThis(GetCommandPrompt(IDC_DIR_COMBO));
    // The face has no Linux counterpart; the font database substitutes its nearest sans serif
    // at the same 12-pixel height.
    m_font.setFamily(LoadResString(IDS_COMBO_FONT));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(12);
    m_wndDirCombo->setFont(m_font);
}

void CMainToolBar::AddDirCombo() {
    addWidget(m_wndDirCombo);
}
