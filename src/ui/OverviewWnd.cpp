/*
 * Fills a dialog with one group box for each summary part that has lines, a chart and a table side
 * by side, both built from the same lines. SetSummary drives it: it deletes the old boxes, stores
 * the lines and their TSV text, then adds the new boxes. A click on a bar and an activated table
 * row both end in LinePicked, which carries the line; the window does not mark the line as shown
 * until SetPicked tells it so. Copying uses the stored text and saving renders the content widget,
 * so both follow the last summary set.
 */
#include "ui/OverviewWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSvgGenerator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SummaryChart.h"

namespace {

// The length is passed along because a string_view need not end in a null character.
QString FromUtf8(std::string_view strText) {
    return QString::fromUtf8(strText.data(), static_cast<qsizetype>(strText.size()));
}

// The part's name must not be empty, as its first character is replaced in place.
QString PartTitle(SummaryPart part) {
    QString strName = FromUtf8(GetSummaryPartName(part));
    strName[0] = strName[0].toUpper();
    return strName;
}

// The lines must not be empty, since the object name is taken from the first one; SetSummary
// passes on no empty part. The table is made without a parent and gets one when AddPart puts it in
// the box's layout.
QTableWidget* MakeTable(const QString& strTitle, const std::vector<SummaryLine>& lines) {
    auto* pTable = new QTableWidget(static_cast<int>(lines.size()), 4);
    pTable->setObjectName(FromUtf8(GetSummaryPartName(lines.front().part)));
    pTable->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Count"),
                                       QStringLiteral("Of"), QStringLiteral("Percent")});
    pTable->verticalHeader()->hide();
    pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves on to the next widget instead of walking through the cells, so the keyboard can
    // leave the table.
    pTable->setTabKeyNavigation(false);
    pTable->setAccessibleName(strTitle + QStringLiteral(" table"));
    pTable->setAccessibleDescription(
        QStringLiteral("The numbers of the picture beside it; Enter "
                       "shows a row's ROMs in the list"));
    for (int nRow = 0; nRow < static_cast<int>(lines.size()); ++nRow) {
        const SummaryLine& line = lines[static_cast<std::size_t>(nRow)];
        const QStringList texts = {FromUtf8(line.strItem), QString::number(line.nCount),
                                   QString::number(line.nOf),
                                   QString::fromStdString(FormatPercent(line.nCount, line.nOf))};
        for (int nColumn = 0; nColumn < texts.size(); ++nColumn) {
            auto* pItem = new QTableWidgetItem(texts[nColumn]);
            // Column 0 holds the item's name and stays left-aligned; the numbers go right so that
            // their digits line up.
            if (nColumn > 0) pItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            pTable->setItem(nRow, nColumn, pItem);
        }
    }
    // The vertical header is hidden but still sets the row heights: a font 16 pixels high gives
    // rows of 22.
    pTable->verticalHeader()->setDefaultSectionSize(pTable->fontMetrics().height() + 6);
    pTable->resizeColumnsToContents();
    // As big as its rows and columns: the window scrolls, not each table.
    pTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This must follow the row height and the column widths set above, because it adds them up.
    // With columns 300 wide in total, a frame of 1, a header of 24 and five rows of 22, the table
    // becomes 302 by 136. The header's size hint is used because the table has not been laid out
    // yet.
    pTable->setFixedSize(pTable->horizontalHeader()->length() + 2 * pTable->frameWidth(),
                         pTable->horizontalHeader()->sizeHint().height() +
                             pTable->verticalHeader()->length() + 2 * pTable->frameWidth());
    return pTable;
}

}  // namespace

QIcon MakeOverviewIcon() {
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The bars start at x 1, just right of the black axis in column 0, and are 3 pixels high with
    // one free row between them: rows 2 to 4, 6 to 8 and 10 to 12.
    painter.fillRect(1, 2, 10, 3, QColor(0x2e7d32));
    painter.fillRect(1, 6, 14, 3, QColor(0x1565c0));
    painter.fillRect(1, 10, 6, 3, QColor(0xc62828));
    painter.fillRect(0, 0, 1, 15, Qt::black);
    return QIcon(pixmap);
}

COverviewWnd::COverviewWnd(QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(QStringLiteral("Collection Overview"));
    setObjectName(QStringLiteral("Overview"));
    auto* pLayout = new QVBoxLayout(this);
    m_pPicked = new QLabel;
    m_pPicked->setTextFormat(Qt::PlainText);
    m_pPicked->hide();
    pLayout->addWidget(m_pPicked);
    auto* pScroll = new QScrollArea;
    pScroll->setWidgetResizable(true);
    m_pContent = new QWidget;
    m_pContent->setAutoFillBackground(true);
    m_pPartsLayout = new QVBoxLayout(m_pContent);
    m_pEmpty = new QLabel(QStringLiteral("Nothing is listed yet: search a ROM directory."));
    m_pEmpty->setTextFormat(Qt::PlainText);
    m_pPartsLayout->addWidget(m_pEmpty);
    // The stretch stays the last item of this layout: it pushes the parts to the top, and AddPart
    // counts on it when it picks the place to insert a box.
    m_pPartsLayout->addStretch(1);
    pScroll->setWidget(m_pContent);
    pLayout->addWidget(pScroll, 1);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* pCopy = pButtons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    pCopy->setAccessibleDescription(QStringLiteral("Copy the numbers as tab-separated text"));
    QPushButton* pSave =
        pButtons->addButton(QStringLiteral("&Save as..."), QDialogButtonBox::ActionRole);
    pSave->setAccessibleDescription(QStringLiteral("Save the pictures as PNG or SVG"));
    m_btnShowAll = pButtons->addButton(QStringLiteral("Show &All"), QDialogButtonBox::ActionRole);
    m_btnShowAll->setAccessibleDescription(QStringLiteral("Show every ROM in the list again"));
    // Enabled only while SetPicked has been given a line.
    m_btnShowAll->setEnabled(false);
    connect(pCopy, &QPushButton::clicked, this, &COverviewWnd::OnCopy);
    connect(pSave, &QPushButton::clicked, this, &COverviewWnd::OnSaveAs);
    // One signal is passed straight on as another. The button and the label above keep their state
    // until the receiver answers with SetPicked.
    connect(m_btnShowAll, &QPushButton::clicked, this, &COverviewWnd::ShowAllPicked);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    resize(820, 640);
}

// A chart's parent is the group box AddPart gave it, so deleting that box also deletes the chart,
// its table and their connections, and takes the box out of the layout. The vectors then hold dead
// pointers and have to be cleared at once.
void COverviewWnd::ClearParts() {
    for (CSummaryChart* pChart : m_charts) delete pChart->parentWidget();
    m_charts.clear();
    m_tables.clear();
}

void COverviewWnd::SetSummary(const CCollectionSummary& summary) {
    ClearParts();
    m_lines = summary.GetLines();
    std::string strText;
    // The writer hands over the text in pieces, which are joined here so that OnCopy needs no
    // summary later.
    WriteSummaryTsv(summary, [&strText](std::string_view strPiece) { strText += strPiece; });
    m_strText = QString::fromStdString(strText);
    for (std::size_t i = 0; i < static_cast<std::size_t>(SummaryPart::kCount); ++i) {
        const auto part = static_cast<SummaryPart>(i);
        std::vector<SummaryLine> lines = summary.GetPart(part);
        if (!lines.empty()) AddPart(part, std::move(lines));
    }
    // The first line is read only when at least one part had lines. A summary whose first line
    // counts out of 0 still gets its boxes, but the message is shown with them.
    m_pEmpty->setVisible(m_charts.empty() || m_lines.front().nOf == 0);
}

// Takes a part with at least one line. The box is owned by the content widget once it is in the
// layout.
void COverviewWnd::AddPart(SummaryPart part, std::vector<SummaryLine> lines) {
    const QString strTitle = PartTitle(part);
    auto* pBox = new QGroupBox(strTitle);
    auto* pRow = new QHBoxLayout(pBox);
    auto* pChart = new CSummaryChart(lines, pBox);
    pChart->setAccessibleName(strTitle + QStringLiteral(" picture"));
    pChart->setAccessibleDescription(
        QStringLiteral("Bars of the numbers in the table beside it; a click on one shows its "
                       "ROMs in the list"));
    QTableWidget* pTable = MakeTable(strTitle, lines);
    pRow->addWidget(pChart, 1, Qt::AlignTop);
    pRow->addWidget(pTable, 0, Qt::AlignTop);
    // The last index is the stretch's, so the box goes just before it. At first the layout holds
    // the message and the stretch, a count of 2: the first box goes to index 1, the next to 2, and
    // the parts keep their order.
    m_pPartsLayout->insertWidget(m_pPartsLayout->count() - 1, pBox);
    connect(pChart, &CSummaryChart::LineClicked, this,
            [this, pChart](int nLine) { emit LinePicked(pChart->GetLines()[nLine]); });
    // Table row n was filled from line n of the vector the chart was given, so the row number also
    // serves as the index into the chart's lines.
    connect(pTable, &QTableWidget::activated, this, [this, pChart](const QModelIndex& index) {
        emit LinePicked(pChart->GetLines()[static_cast<std::size_t>(index.row())]);
    });
    m_charts.push_back(pChart);
    m_tables.push_back(pTable);
}

void COverviewWnd::SetPicked(std::optional<SummaryLine> line) {
    m_btnShowAll->setEnabled(line.has_value());
    m_pPicked->setVisible(line.has_value());
    if (!line) return;
    // The three texts are put in by one call, so a percent sign and digit inside an item's name is
    // not taken for another placeholder.
    m_pPicked->setText(QStringLiteral("The list shows %1: %2, %3")
                           .arg(FromUtf8(GetSummaryPartName(line->part)), FromUtf8(line->strItem),
                                FormatSummaryNumbers(*line)));
}

void COverviewWnd::OnCopy() {
    QApplication::clipboard()->setText(m_strText);
}

void COverviewWnd::OnSaveAs() {
    const std::optional<FileAnswer> answer =
        ChooseFile(this, {.kind = FileDialogKind::kSave,
                          .strTitle = QStringLiteral("Save the overview as"),
                          .strStart = QDir::home().filePath(QStringLiteral("orbisco-overview.png")),
                          .types = {{QStringLiteral("PNG image"), {QStringLiteral("png")}},
                                    {QStringLiteral("SVG image"), {QStringLiteral("svg")}}}});
    // The type is an index into the list above: 0 is PNG, 1 is SVG. The result can be dropped
    // because SavePicture shows its own message on failure.
    if (answer) SavePicture(answer->GetPath(), answer->nType == 1);
}

// The format follows bSvg alone; the path is used as given.
bool COverviewWnd::SavePicture(const QString& strPath, bool bSvg) {
    bool bSaved = false;
    if (bSvg) {
        QSvgGenerator generator;
        generator.setFileName(strPath);
        // The size is that of the whole content widget, not of the part scrolled into view, so
        // every box is in the picture.
        generator.setSize(m_pContent->size());
        generator.setViewBox(QRect(QPoint(0, 0), m_pContent->size()));
        generator.setTitle(windowTitle());
        QPainter painter;
        // Starting the painter fails when the file cannot be opened, and bSaved then stays false.
        if (painter.begin(&generator)) {
            m_pContent->render(&painter);
            bSaved = painter.end();
        }
    } else {
        // Grabbing the content widget also draws what is scrolled out of sight.
        bSaved = m_pContent->grab().save(strPath, "PNG");
    }
    if (!bSaved) ShowOrbiscoMessage(this, strPath + QStringLiteral(": cannot be written"));
    return bSaved;
}
