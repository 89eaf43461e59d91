/*
 * Builds the search window on demand and turns the state of its controls into search criteria.
 * Create runs BuildWindow, FillProducers and SelectProducer in that order, because a producer can
 * only be selected once the list holds it. Buttons and closing keys merely emit SearchRequest; the
 * window stays until DestroyWindow is called. The control pointers are valid only while the window
 * exists, so GatherCriteria checks HasWindow first. Each slot of m_boxes belongs to the entry of
 * kSearchBoxes with the same index.
 */
#include "ui/SearchDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "display/DisplayText.h"
#include "header/GameboyHeader.h"
#include "header/LicenseeTable.h"

namespace {

// The window asks instead of closing: Enter (unless a push button has the focus), Escape
// and the close box all become the close request, and the view decides.
class CSearchWindow : public QDialog {
public:
    CSearchWindow(QWidget* pParent, std::function<void()> onClose)
        : QDialog(pParent), m_onClose(std::move(onClose)) {}

    // Neither override calls its QDialog version, which would hide the window at once. It stays
    // open until the receiver of the request calls DestroyWindow.
    void accept() override { m_onClose(); }
    void reject() override { m_onClose(); }

protected:
    // Watches the line edit of the producer combo, which would otherwise handle Enter itself.
    // Returning true consumes the key, so it reaches neither the field nor keyPressEvent and a
    // single close request results.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::KeyPress) {
            const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
            if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
                accept();
                return true;
            }
        }
        return QDialog::eventFilter(pWatched, pEvent);
    }

    void keyPressEvent(QKeyEvent* pEvent) override {
        const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
        if (!bEnter) {
            // Escape takes this way too: QDialog answers it by calling reject(), which ends in
            // m_onClose.
            QDialog::keyPressEvent(pEvent);
            return;
        }
        // No button is the default one: Enter presses the button that has the focus.
        if (auto* pButton = qobject_cast<QPushButton*>(focusWidget())) {
            pButton->click();
        } else {
            accept();
        }
    }

private:
    std::function<void()> m_onClose;
};

// Letters typed or pasted into the checksum field become capitals.
class CUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Changes the text in place through the reference and accepts every input, so typing is never
    // blocked; only the case changes.
    State validate(QString& strInput, int&) const override {
        strInput = strInput.toUpper();
        return Acceptable;
    }
};

constexpr int kProducerRole = Qt::UserRole;  // the licensee table's Windows-1252 name

// Fills the grid column by column, with the row count rounded up. Ten boxes in two columns give
// (10 + 2 - 1) / 2 = 5 rows, so box 7 lands in row 7 % 5 = 2, column 7 / 5 = 1. An empty list
// gives no rows, but then the loop that divides by nRows does not run. nColumns must be at least
// 1.
QGroupBox* MakeGroup(const char* szTitle, const std::vector<QWidget*>& boxes, int nColumns = 1) {
    auto* pGroup = new QGroupBox(QString::fromLatin1(szTitle));
    auto* pGrid = new QGridLayout(pGroup);
    pGrid->setVerticalSpacing(2);
    const int nRows = (static_cast<int>(boxes.size()) + nColumns - 1) / nColumns;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
        pGrid->addWidget(boxes[static_cast<std::size_t>(i)], i % nRows, i / nRows);
    }
    return pGroup;
}

QLabel* MakeLabel(const char* szText, QWidget* pBuddy) {
    auto* pLabel = new QLabel(QString::fromLatin1(szText));
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setBuddy(pBuddy);
    return pLabel;
}

}  // namespace

CSearchDlg::CSearchDlg(QWidget* pView) : QObject(pView), m_pView(pView) {}

// The window is a child of the view, not of this object, so it has to be deleted here. If the view
// has already deleted it, the QPointer is null and the delete does nothing.
CSearchDlg::~CSearchDlg() {
    delete m_pWindow.data();
}

void CSearchDlg::Create(const SearchCriteria& applied) {
    if (HasWindow()) return;
    BuildWindow();
    FillProducers();
    // The producer of earlier gatherings still filters: the window must show it.
    SelectProducer(applied.m_strProducer);
    m_pWindow->show();
}

// Looks the name up by its stored bytes, not by the text shown. An empty name keeps the "nothing
// selected" state that FillProducers leaves, and an unknown one gives index -1, which means the
// same.
void CSearchDlg::SelectProducer(const std::string& strProducer) {
    if (strProducer.empty()) return;
    const int nIndex =
        m_cboProducer->findData(QByteArray::fromStdString(strProducer), kProducerRole);
    m_cboProducer->setCurrentIndex(nIndex);
}

void CSearchDlg::DestroyWindow() {
    QDialog* pWindow = m_pWindow;
    if (!pWindow) return;
    // The members are cleared before hide(), so HasWindow() is already false for whatever hiding
    // sets off, and Create can build a new window while the old one still waits for its deletion.
    m_pWindow = nullptr;
    m_cboProducer = nullptr;
    m_edtCrc = nullptr;
    m_boxes.fill(nullptr);
    pWindow->hide();
    // Later, so a request handled from inside one of the window's own events stays safe.
    pWindow->deleteLater();
}

// Creates a check box and files it in m_boxes at the position its label has in kSearchBoxes. The
// label must match an entry exactly, and the order of the calls does not matter for the index.
QCheckBox* CSearchDlg::MakeBox(const char* szLabel) {
    const auto* pEnd = std::end(kSearchBoxes);
    const auto* pFound = std::find_if(
        std::begin(kSearchBoxes), pEnd,
        [szLabel](const SearchBox& b) { return std::strcmp(b.szLabel, szLabel) == 0; });
    Q_ASSERT(pFound != pEnd);
    auto* pBox = new QCheckBox(QString::fromLatin1(szLabel));
    m_boxes[static_cast<std::size_t>(pFound - std::begin(kSearchBoxes))] = pBox;
    return pBox;
}

void CSearchDlg::BuildWindow() {
    auto* pWindow = new CSearchWindow(m_pView, [this] { emit SearchRequest(Request::kClose); });
    m_pWindow = pWindow;
    pWindow->setWindowTitle(QStringLiteral("Search for..."));
    // A dialog of fixed controls: it keeps its size and offers no maximise button.
    pWindow->setWindowFlags(pWindow->windowFlags() &
                            ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));

    // Made in the tab order of the original form; placed below by groups.
    auto* pInternalName = new QComboBox;
    pInternalName->setEditable(true);
    pInternalName->setEnabled(false);
    pInternalName->setObjectName(QStringLiteral("InternalName"));
    m_cboProducer = new QComboBox;
    m_cboProducer->setEditable(true);
    m_cboProducer->setInsertPolicy(QComboBox::NoInsert);
    m_cboProducer->setMaxVisibleItems(12);
    m_cboProducer->setObjectName(QStringLiteral("Producer"));
    // The typed text is never read: no completer may turn it into a selected item when the
    // field loses the focus, and Enter closes the window as elsewhere in it instead of
    // picking the item the text names.
    m_cboProducer->setCompleter(nullptr);
    QObject::disconnect(m_cboProducer->lineEdit(), &QLineEdit::editingFinished, m_cboProducer,
                        nullptr);
    m_cboProducer->lineEdit()->installEventFilter(pWindow);
    QCheckBox* pGameboy = MakeBox("Gameboy");
    QCheckBox* pColor = MakeBox("Gameboy Color");
    QCheckBox* pColorOnly = MakeBox("Gameboy Color Only");
    QCheckBox* pSuper = MakeBox("Super Gameboy");
    // The checksum text survives from one window to the next through m_strCrcText; the check boxes
    // have no such memory and start unchecked.
    m_edtCrc = new QLineEdit(m_strCrcText);
    m_edtCrc->setObjectName(QStringLiteral("Crc"));
    m_edtCrc->setMaxLength(4);
    m_edtCrc->setValidator(new CUpperCaseValidator(m_edtCrc));
    m_edtCrc->setFixedWidth(m_edtCrc->fontMetrics().horizontalAdvance(QStringLiteral("WWWWW")));
    std::vector<QWidget*> chips;
    for (const char* szLabel : {"ROM", "MBC1", "MBC2", "MBC3", "MBC5", "Bandai TAMA5",
                                "Pocket Camera", "Hudson HuC1", "Hudson HuC3", "MMM01"}) {
        chips.push_back(MakeBox(szLabel));
    }
    std::vector<QWidget*> addOns;
    for (const char* szLabel : {"Timer", "Battery", "Rumble Pak", "SRAM"}) {
        addOns.push_back(MakeBox(szLabel));
    }
    auto* pSearch = new QPushButton(QStringLiteral("Search"));
    pSearch->setObjectName(QStringLiteral("Search"));
    auto* pPlusSearch = new QPushButton(QStringLiteral("+ Search"));
    pPlusSearch->setObjectName(QStringLiteral("PlusSearch"));
    // Push buttons in a dialog are auto-default unless told otherwise. Switched off, neither
    // becomes the default button, which the Enter handling in keyPressEvent relies on.
    pSearch->setAutoDefault(false);
    pPlusSearch->setAutoDefault(false);
    QCheckBox* pInternational = MakeBox("International");
    QCheckBox* pJapan = MakeBox("Japan");

    auto* pNames = new QVBoxLayout;
    pNames->setSpacing(2);
    pNames->addWidget(MakeLabel("Internal Name:", pInternalName));
    pNames->addWidget(pInternalName);
    pNames->addSpacing(6);
    pNames->addWidget(MakeLabel("Producer:", m_cboProducer));
    pNames->addWidget(m_cboProducer);
    auto* pCrc = new QVBoxLayout;
    pCrc->setSpacing(2);
    pCrc->addWidget(MakeLabel("CRC:", m_edtCrc));
    pCrc->addWidget(m_edtCrc);
    pCrc->addStretch(1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(pSearch);
    pButtons->addStretch(1);
    pButtons->addWidget(pPlusSearch);

    auto* pGrid = new QGridLayout(pWindow);
    // Ties the window to the size its layout asks for, so the user cannot resize it.
    pGrid->setSizeConstraint(QLayout::SetFixedSize);
    pGrid->addLayout(pNames, 0, 0);
    pGrid->addWidget(MakeGroup("Country", {pInternational, pJapan}), 0, 1);
    pGrid->addWidget(MakeGroup("Gameboy Type", {pGameboy, pSuper, pColor, pColorOnly}), 1, 0);
    pGrid->addLayout(pCrc, 1, 1);
    pGrid->addWidget(MakeGroup("Chips", chips, 2), 2, 0);
    pGrid->addWidget(MakeGroup("Add-Ons", addOns), 2, 1, Qt::AlignTop);
    pGrid->addLayout(pButtons, 3, 0, 1, 2);

    // Tab order can only link widgets of the same window, so this comes after the layouts have
    // made all of them descendants of pWindow. The loop chains neighbours: the first to the
    // second, the second to the third, and so on.
    std::vector<QWidget*> tabOrder = {m_cboProducer, pGameboy, pColor,
                                      pColorOnly,    pSuper,   m_edtCrc};
    tabOrder.insert(tabOrder.end(), chips.begin(), chips.end());
    tabOrder.insert(tabOrder.end(), addOns.begin(), addOns.end());
    tabOrder.insert(tabOrder.end(), {pSearch, pPlusSearch, pInternational, pJapan});
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    // The click() call in keyPressEvent raises the same signal, so Enter on a focused button takes
    // this path as well.
    connect(pSearch, &QPushButton::clicked, this, [this] { emit SearchRequest(Request::kSearch); });
    connect(pPlusSearch, &QPushButton::clicked, this,
            [this] { emit SearchRequest(Request::kSearchAdd); });
}

void CSearchDlg::FillProducers() {
    struct Producer {
        QString strText;
        QByteArray name;
    };
    // The blank first entry lets the user drop a producer: selecting it makes GatherCriteria write
    // an empty name, whereas no selection leaves the producer in the criteria as it was.
    std::vector<Producer> producers = {{QString(), QByteArray()}};
    for (int i = 0; i < static_cast<int>(kLicenseeCount); ++i) {
        const std::string strName = CGameboyHeader::GetLicenseeName(i);
        producers.push_back({DecoderText(strName), QByteArray::fromStdString(strName)});
    }
    // The empty text sorts before all others, so the blank entry stays on top. Being stable, the
    // sort keeps names that differ only in case in table order.
    std::stable_sort(producers.begin(), producers.end(), [](const auto& a, const auto& b) {
        return a.strText.compare(b.strText, Qt::CaseInsensitive) < 0;
    });
    for (const Producer& producer : producers) {
        m_cboProducer->addItem(producer.strText, producer.name);
    }
    // Adding the first item to an empty combo box selects it. That is undone here, or
    // GatherCriteria would take the blank entry as a choice and clear the producer.
    m_cboProducer->setCurrentIndex(-1);
}

void CSearchDlg::GatherCriteria(SearchCriteria& criteria) {
    if (!HasWindow()) return;
    // Kept for the next BuildWindow, which puts it back into the field.
    m_strCrcText = m_edtCrc->text();
    // Only a selected list item names a producer; text typed into the field is not read.
    if (m_cboProducer->currentIndex() >= 0) {
        criteria.m_strProducer =
            m_cboProducer->currentData(kProducerRole).toByteArray().toStdString();
    }
    criteria.m_strCrc = m_strCrcText.toStdString();
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        // Writes 0 as well as 1, so flags from an earlier gathering do not linger. Every slot must
        // hold a box: BuildWindow makes 4 + 10 + 4 + 2 = 20, and a new entry in kSearchBoxes needs
        // its own MakeBox call or its pointer here is null.
        criteria.*(kSearchBoxes[i].pFlag) = m_boxes[i]->isChecked() ? 1 : 0;
    }
}
