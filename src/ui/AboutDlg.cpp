/*
 * Lays out the about box in a single row of icon, version text and OK button. The dialog owns the
 * widgets through Qt's parent links, and OK closes it through accept.
 */
#include "ui/AboutDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "Version.h"
#include "ui/ToolbarImages.h"

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(QStringLiteral("Info about Orbisco"));
    auto* pLayout = new QGridLayout(this);
    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(MakeAppIcon().pixmap(32, 32));
    pLayout->addWidget(pIcon, 0, 0, Qt::AlignTop);
    auto* pText = new QLabel(QStringLiteral("Orbisco Version " ORBISCO_VERSION), this);
    pText->setTextFormat(Qt::PlainText);
    pLayout->addWidget(pText, 0, 1, Qt::AlignTop);
    pLayout->setColumnStretch(1, 1);
    pLayout->setColumnMinimumWidth(1, 180);
    auto* pOk = new QPushButton(QStringLiteral("OK"), this);
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
    pLayout->addWidget(pOk, 0, 2, Qt::AlignTop);
    // Comes last, since the size hint counts only what the layout already holds.
    setFixedSize(sizeHint());
}
