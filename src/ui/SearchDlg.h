#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <type_traits>

#include "catalog/SearchCriteria.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QWidget;

// The modeless "Search for..." dialog. It never searches itself: its buttons and keys ask
// the list view through SearchRequest, and while its window exists every search is
// filtered by what GatherCriteria reads from it. The object lives as long as the view (it
// is the view's child unless the view deletes it first); the window comes and goes.
class CSearchDlg : public QObject {
    Q_OBJECT
public:
    // What the window asks the view for.
    enum class Request : int { kSearch = 1, kClose = 2, kSearchAdd = 3 };
    Q_ENUM(Request)

    explicit CSearchDlg(QWidget* pView);
    ~CSearchDlg() override;

    // The filter is on exactly while this is true.
    bool HasWindow() const { return !m_pWindow.isNull(); }
    // Without a window, builds one afresh and shows it; with one, does nothing. The producer
    // combo shows the producer of the criteria that apply (none selected when it is empty).
    void Create(const SearchCriteria& applied = {});
    void DestroyWindow();
    // Copies the controls into the criteria: the checksum text and the twenty boxes always,
    // the producer only when one of its list items is selected. Without a window, nothing.
    void GatherCriteria(SearchCriteria& criteria);
    QDialog* GetWindow() const { return m_pWindow; }

signals:
    // Emitted directly; the view connects it queued, as a posted request.
    void SearchRequest(CSearchDlg::Request request);

private:
    void BuildWindow();
    void FillProducers();
    void SelectProducer(const std::string& strProducer);
    QCheckBox* MakeBox(const char* szLabel);

    QWidget* m_pView;
    QPointer<QDialog> m_pWindow;
    QComboBox* m_cboProducer = nullptr;
    QLineEdit* m_edtCrc = nullptr;
    std::array<QCheckBox*, std::extent_v<decltype(kSearchBoxes)>> m_boxes{};
    QString m_strCrcText;  // the checksum text of the last gathering, shown at each opening
};
