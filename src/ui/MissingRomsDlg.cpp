/*
 * Lists the roms missing from the catalogue and exports them. The constructor builds the widgets
 * and fills a model once from the report; the table shows that model through a proxy that sorts
 * and filters. Copy reads the proxy and so follows what is on screen, while both save commands go
 * back to the report and ignore filter and sorting. The window holds just a reference to the
 * report, and each save reads it again.
 */
#include "ui/MissingRomsDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <string>

#include "dat/DatVerifier.h"
#include "display/DisplayText.h"
#include "report/Fixdat.h"
#include "report/MissingFields.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SaveWhole.h"

namespace {

// One file type offered by Save as. The position in kSaveFormats matters: OnSave uses the chosen
// type's number as an index into it.
struct SaveFormat {
    const char* szName;
    const char* szSuffix;
    ReportWriterFunction pWrite;
};
constexpr SaveFormat kSaveFormats[] = {
    {"Tab-separated values", "tsv", WriteMissingTsv},
    {"Comma-separated values", "csv", WriteMissingCsv},
    {"JSON", "json", WriteMissingJson},
};

std::optional<FileAnswer> ChooseSaveFile(QWidget* pParent) {
    FileRequest request{.kind = FileDialogKind::kSave,
                        .strTitle = QStringLiteral("Save Missing ROMs"),
                        .strStart = QDir::homePath() + QStringLiteral("/missing.tsv")};
    // Pushed in table order, so that the nType of the answer picks the matching writer. The
    // suggested name ends in the suffix of the first entry.
    for (const SaveFormat& format : kSaveFormats) {
        request.types.push_back(
            {QString::fromLatin1(format.szName), {QString::fromLatin1(format.szSuffix)}});
    }
    return ChooseFile(pParent, request);
}

// Runs a report writer to its end and joins the pieces it hands out into one string.
std::string Collect(ReportWriterFunction pWrite, const CatalogReport& report) {
    std::string strText;
    pWrite(report, [&strText](std::string_view piece) { strText += piece; });
    return strText;
}

// The columns the window shows; Save as writes the MD5 too.
constexpr MissingField kShownFields[] = {kMissingDat,  kMissingGame,  kMissingRom,
                                         kMissingSize, kMissingCrc32, kMissingSha1};
// Sizes sort as numbers, the rest as their texts.
constexpr int kSortRole = Qt::UserRole;

}  // namespace

CMissingRomsDlg::CMissingRomsDlg(const CatalogReport& report, QWidget* pParent)
    : QDialog(pParent), m_report(report) {
    setWindowTitle(QStringLiteral("Missing ROMs"));
    m_pCounts = new QLabel;
    m_pCounts->setTextFormat(Qt::PlainText);
    m_pCounts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pFilter = new QLineEdit;
    m_pFilter->setPlaceholderText(QStringLiteral("Filter"));
    m_pFilter->setClearButtonEnabled(true);
    m_pModel = new QStandardItemModel(this);
    m_pShown = new QSortFilterProxyModel(this);
    // The model keeps the rows in the order they were added; sorting and filtering happen in the
    // proxy alone.
    m_pShown->setSourceModel(m_pModel);
    m_pShown->setSortRole(kSortRole);
    // Column -1 makes the filter look at every column, so a row stays when any of its cells holds
    // the text.
    m_pShown->setFilterKeyColumn(-1);
    m_pShown->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_pTable = new QTableView;
    m_pTable->setModel(m_pShown);
    m_pTable->setSortingEnabled(true);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->hide();
    // Has to come before the columns are sized, because their widths are taken from the cells.
    Fill();
    // Unsorted until a header is clicked: DAT order, then the DAT's own.
    m_pTable->sortByColumn(-1, Qt::AscendingOrder);
    m_pTable->resizeColumnsToContents();
    m_btnCopy = new QPushButton(QStringLiteral("Copy"));
    m_btnSave = new QPushButton(QStringLiteral("Save as..."));
    m_btnFixdat = new QPushButton(QStringLiteral("Save Fixdat..."));
    auto* pClose = new QPushButton(QStringLiteral("Close"));
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_btnCopy);
    pButtons->addWidget(m_btnSave);
    pButtons->addWidget(m_btnFixdat);
    pButtons->addStretch(1);
    pButtons->addWidget(pClose);
    // The widgets created above without a parent get this window as theirs through the layout, and
    // are deleted with it.
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pCounts);
    pLayout->addWidget(m_pFilter);
    pLayout->addWidget(m_pTable);
    pLayout->addLayout(pButtons);
    resize(900, 480);
    // The fixed-string slot takes the typed text literally: a "*" or "(" looks for that character
    // and is no pattern.
    connect(m_pFilter, &QLineEdit::textChanged, m_pShown,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(m_btnCopy, &QPushButton::clicked, this, &CMissingRomsDlg::OnCopy);
    connect(m_btnSave, &QPushButton::clicked, this, &CMissingRomsDlg::OnSave);
    connect(m_btnFixdat, &QPushButton::clicked, this, &CMissingRomsDlg::OnSaveFixdat);
    connect(pClose, &QPushButton::clicked, this, &QDialog::accept);
}

CMissingRomsDlg::~CMissingRomsDlg() = default;

// Appends a row for each missing rom and then writes the count lines. It does not clear the model,
// so a second call would list the rows twice.
void CMissingRomsDlg::Fill() {
    QStringList titles;
    for (const MissingField field : kShownFields) {
        titles << QString::fromLatin1(kMissingTitles[field].data(),
                                      static_cast<qsizetype>(kMissingTitles[field].size()));
    }
    m_pModel->setHorizontalHeaderLabels(titles);
    const CDatVerifier& dat = *m_report.pDat;
    const CDatSet& set = dat.GetSet();
    const int nEntries = m_report.doc.GetEntryCount();
    for (const std::uint32_t nRom : ListMissingRoms(m_report)) {
        const MissingFields fields = MakeMissingFields(set, nRom);
        QList<QStandardItem*> row;
        for (const MissingField field : kShownFields) {
            // The texts are UTF-8 as the DATs spell them; a stray byte shows as \xNN.
            auto* pItem = new QStandardItem(FileNameText(fields[field]));
            // A rom whose DAT gives no size sorts by its cell text, so that it does not pass for a
            // rom of size 0.
            const bool bNumber = field == kMissingSize && set.GetRom(nRom).bHasSize;
            // The number is stored beside the text because as texts "10" sorts before "9".
            pItem->setData(
                bNumber ? QVariant(qulonglong{set.GetRom(nRom).nSize}) : QVariant(pItem->text()),
                kSortRole);
            row << pItem;
        }
        // The model takes ownership of the row's items.
        m_pModel->appendRow(row);
    }
    // How much of each DAT is missing, by rom and by game.
    QStringList counts;
    const std::vector<DatCompleteness> completeness = dat.CountCompleteness(nEntries);
    // The counts and the set's files run in parallel: completeness[i] belongs to GetFiles()[i].
    for (std::size_t i = 0; i < completeness.size(); ++i) {
        const DatCompleteness& count = completeness[i];
        // The arg calls apply to the literal alone, before the label is put in front, so a "%1"
        // within a label stays as it is. A line reads like "Label: 12 of 340 ROMs missing, 5 of
        // 100 games".
        counts << FileNameText(set.GetFiles()[i].GetLabel()) +
                      QStringLiteral(": %1 of %2 ROMs missing, %3 of %4 games")
                          .arg(count.GetMissingRoms())
                          .arg(count.nRoms)
                          .arg(count.GetMissingGames())
                          .arg(count.nGames);
    }
    m_pCounts->setText(counts.join(QLatin1Char('\n')));
}

// Reads titles and cells from the proxy, so hidden rows are left out and the order is that of the
// table. If the filter matches nothing, the title line remains.
QString CMissingRomsDlg::GetShownText() const {
    QStringList lines;
    QStringList cells;
    for (int nColumn = 0; nColumn < m_pShown->columnCount(); ++nColumn)
        cells << m_pShown->headerData(nColumn, Qt::Horizontal).toString();
    lines << cells.join(QLatin1Char('\t'));
    for (int nRow = 0; nRow < m_pShown->rowCount(); ++nRow) {
        cells.clear();
        for (int nColumn = 0; nColumn < m_pShown->columnCount(); ++nColumn)
            cells << m_pShown->index(nRow, nColumn).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void CMissingRomsDlg::OnCopy() {
    QApplication::clipboard()->setText(GetShownText());
}

void CMissingRomsDlg::OnSave() {
    const std::optional<FileAnswer> answer = ChooseSaveFile(this);
    if (!answer) return;
    const QString strFile = answer->GetPath();
    const ReportWriterFunction pWrite = kSaveFormats[answer->nType].pWrite;
    // The whole text is made before the file is opened, since opening with Truncate empties an
    // existing file.
    const std::string strText = Collect(pWrite, m_report);
    QFile file(strFile);
    // Three ways to fail share one message: opening, writing fewer bytes than asked, and flushing.
    // QFile buffers its writes, so a full disk may show up no earlier than the flush, which is why
    // it is checked here and not left to the destructor.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(strText.data(), static_cast<qint64>(strText.size())) !=
            static_cast<qint64>(strText.size()) ||
        !file.flush()) {
        ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(strFile).toStdString()) +
                                     QStringLiteral(": ") + file.errorString());
    }
}

// Settles all target paths first and writes afterwards, so cancelling a dialog leaves the disk
// untouched. With no fixdat planned it returns without a message.
void CMissingRomsDlg::OnSaveFixdat() {
    const CDatSet& set = m_report.pDat->GetSet();
    const std::vector<FixdatFile> files = PlanFixdats(set);
    if (files.empty()) return;
    std::vector<QString> paths;
    // A single fixdat gets a save dialog with its planned name suggested in the home directory;
    // the user may change it. With several, the user picks the folder and the planned names are
    // used.
    if (files.size() == 1) {
        const FileRequest request{
            .kind = FileDialogKind::kSave,
            .strTitle = QStringLiteral("Save Fixdat"),
            .strStart = QDir::home().filePath(QFile::decodeName(files[0].strFileName.c_str())),
            .types = {{QStringLiteral("Logiqx DAT"), {QStringLiteral("dat")}}}};
        const std::optional<FileAnswer> answer = ChooseFile(this, request);
        if (!answer) return;
        paths.push_back(answer->GetPath());
    } else {
        const FileRequest request{.kind = FileDialogKind::kFolder,
                                  .strTitle = QStringLiteral("Save Fixdats into"),
                                  .strStart = QDir::homePath()};
        const std::optional<FileAnswer> answer = ChooseFile(this, request);
        if (!answer) return;
        // Kept in the order of files, because the writing loop pairs paths[i] with files[i].
        for (const FixdatFile& file : files) {
            paths.push_back(QDir(answer->GetPath())
                                .filePath(QFile::decodeName(file.strFileName.c_str())));
        }
        // The save dialog asks before it replaces a file; a folder's choice cannot.
        for (const QString& strPath : paths) {
            // Every path is checked before the first write, so one existing file stops the whole
            // set instead of leaving half of it saved.
            if (QFile::exists(strPath)) {
                ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(strPath).toStdString()) +
                                             QStringLiteral(": the file exists; nothing was saved."));
                return;
            }
        }
    }
    // Listed once and passed to each fixdat; nFile tells WriteFixdat which DAT it is writing for.
    const std::vector<std::uint32_t> missing = m_report.pDat->ListMissing(m_report.doc.GetEntryCount());
    // Taken once before the loop, so all fixdats of one save carry the same date even if midnight
    // passes.
    const std::string strDate = QDate::currentDate().toString(Qt::ISODate).toStdString();
    for (std::size_t i = 0; i < files.size(); ++i) {
        QString strError;
        // Captures by reference, including the loop's index, so it must not be kept beyond this
        // round.
        const auto write = [&](const ReportSink& sink) {
            WriteFixdat(set, files[i].nFile, missing, strDate, sink);
        };
        // The first failure ends the loop. If the third of five fails, the first two files stay
        // and the last two are not tried.
        if (!SaveWhole(paths[i], write, strError)) {
            ShowOrbiscoMessage(this, FileNameText(QFile::encodeName(paths[i]).toStdString()) +
                                         QStringLiteral(": ") + strError);
            return;
        }
    }
}
