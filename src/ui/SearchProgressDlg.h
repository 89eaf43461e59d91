#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
struct SearchProgress;

// What a running search is doing: the directory and the count, a busy bar and Cancel. It
// blocks the main window's input while it shows, but only appears once a search has run
// for a moment, so quick searches do not flash it.
class CSearchProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSearchProgressDlg(QWidget* pParent);

    void Start();
    void Update(const SearchProgress& progress);
    // Shows the dialog once it is due, as a report would: a search held in a read reports
    // nothing, and Cancel must still be at hand.
    void ShowWhenDue();
    void Finish();
    bool WasCancelled() const { return m_bCancelled; }
    QString GetText() const;

public slots:
    // Cancel, Escape and the close box all end the search where it stands.
    void reject() override;

private:
    QLabel* m_pText;
    QElapsedTimer m_timer;
    bool m_bCancelled = false;
};
