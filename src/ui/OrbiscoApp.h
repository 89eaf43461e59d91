#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class COrbiscoDoc;
class CMainFrame;

// Start-up: the one document and the main window, shown maximised as "Orbisco".
class COrbiscoApp : public QObject {
    Q_OBJECT
public:
    COrbiscoApp();
    ~COrbiscoApp() override;

    // False when the program is to end at once (after --help or --version, or a command line
    // it does not take); GetExitCode then says how.
    bool InitInstance(const QStringList& arguments);
    int GetExitCode() const { return m_nExitCode; }
    // Prints the text of --help or --version when asked for, before any window (or display)
    // exists; true when it did and the program is to end with status 0.
    static bool AnswerInfoOptions(const QStringList& arguments);
    void OnAppAbout();

    CMainFrame* GetMainFrame() const { return m_pMainWnd.get(); }
    // Whether a search let go after a cancel is still held by a read the kernel does not
    // answer.
    bool HasHeldSearch() const;
    // Runs the event loop until the program quits, and its exit code. A search still held
    // is not waited for: the program ends here, its threads with it, and the kept
    // catalogue's open transaction is not committed.
    int Exec();
    COrbiscoDoc& GetDocument() const { return *m_pDoc; }

private:
    int m_nExitCode = 0;
    // The frame goes before the document whose entries its views show.
    std::unique_ptr<COrbiscoDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};
