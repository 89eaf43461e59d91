#pragma once

#include <QDialog>
#include <QString>

class CSearchFindings;
class QPlainTextEdit;

// The reports of the last search again, after their boxes closed: damaged files and
// duplicate pairs with full paths, and a file error that ended the search. Copy puts the
// text on the clipboard, Save as writes it to a text file. The Changes window is the same
// window over a catalogue's changes.
class CLastReportDlg : public QDialog {
    Q_OBJECT
public:
    CLastReportDlg(QWidget* pParent, const CSearchFindings& findings);
    // Any text under its own title; Save as proposes strFileName in the home folder.
    CLastReportDlg(QWidget* pParent, const QString& strTitle, const QString& strText,
                   const QString& strFileName);

    QString GetText() const;
    void OnCopy();
    void OnSaveAs();
    // Writes the text as UTF-8; false (and a message) when the file cannot be written.
    bool SaveTo(const QString& strPath);

private:
    QPlainTextEdit* m_pText;
    QString m_strFileName;
};

// The whole text: a count line, then the reports with a blank line between two.
QString MakeLastReportText(const CSearchFindings& findings);
