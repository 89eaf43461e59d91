#include "ui/OrbiscoApp.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "Version.h"
#include "catalog/OrbiscoDoc.h"
#include "ui/AboutDlg.h"
#include "ui/MainFrame.h"
#include "ui/MessageBox.h"
#include "ui/OrbiscoView.h"
#include "ui/Resources.h"
#include "ui/Settings.h"

namespace {

void Print(std::FILE* pStream, const QString& strText) {
    std::fputs(strText.toLocal8Bit().constData(), pStream);
    std::fflush(pStream);
}

// Qt's own help option also offers --help-all, whose list of the window system's options only
// a running window system could give. So --help-all is a quiet alias of --help here: a request
// for help never opens the window.
QCommandLineOption MakeHelpAllOption() {
    QCommandLineOption option(QStringLiteral("help-all"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// For the checks of an installed program: it starts, shows its window and ends with status
// 0 as soon as its event loop runs.
QCommandLineOption MakeQuitAfterStartOption() {
    QCommandLineOption option(QStringLiteral("quit-after-start"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays help on commandline options.")};
    QCommandLineOption helpAll = MakeHelpAllOption();
    QCommandLineOption quitAfterStart = MakeQuitAfterStartOption();
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Displays version information.")};
    bool bParsed;

    explicit CommandLine(const QStringList& arguments) {
        parser.setApplicationDescription(
            QStringLiteral("Catalogues Game Boy and Game Boy Color ROM images."));
        parser.addOptions({help, helpAll, version, quitAfterStart});
        bParsed = parser.parse(arguments);
    }

    // --help and --version print their text; the program then ends with status 0.
    bool AnswerInfoOptions() const {
        if (parser.isSet(help) || parser.isSet(helpAll)) {
            Print(stdout, parser.helpText());
            return true;
        }
        if (parser.isSet(version)) {
            Print(stdout, QStringLiteral("Orbisco %1\n").arg(QStringLiteral(ORBISCO_VERSION)));
            return true;
        }
        return false;
    }
};

}  // namespace

COrbiscoApp::COrbiscoApp() : m_pDoc(std::make_unique<COrbiscoDoc>()) {}

COrbiscoApp::~COrbiscoApp() = default;

bool COrbiscoApp::AnswerInfoOptions(const QStringList& arguments) {
    // Options of the window system are not known yet, so unknown options are no error here.
    return CommandLine(arguments).AnswerInfoOptions();
}

bool COrbiscoApp::HasHeldSearch() const {
    return m_pMainWnd && m_pMainWnd->GetView().GetController().IsHeld();
}

int COrbiscoApp::Exec() {
    const int nExitCode = QApplication::exec();
    if (HasHeldSearch()) {
        std::fflush(nullptr);
        std::_Exit(nExitCode);
    }
    return nExitCode;
}

bool COrbiscoApp::InitInstance(const QStringList& arguments) {
    const CommandLine commandLine(arguments);
    if (!commandLine.bParsed) {
        Print(stderr, commandLine.parser.errorText() + QLatin1Char('\n'));
        m_nExitCode = 2;
        return false;
    }
    if (commandLine.AnswerInfoOptions()) return false;

    m_pMainWnd = std::make_unique<CMainFrame>(*m_pDoc);
    connect(m_pMainWnd->GetAction(ID_APP_ABOUT), &QAction::triggered, this,
            &COrbiscoApp::OnAppAbout);
    // Maximised at the first start, and whenever it was maximised when it closed.
    if (!m_pMainWnd->RestoreWindowPlace()) m_pMainWnd->showMaximized();
    m_pMainWnd->setWindowTitle(LoadResString(IDS_APP_NAME));
    if (commandLine.parser.isSet(commandLine.quitAfterStart)) {
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    } else if (const QString strProblem = GetSettingsProblem(); !strProblem.isEmpty()) {
        // Said once, when the window stands, in the status bar and a box: the switches and
        // folders still work for this run.
        QTimer::singleShot(0, m_pMainWnd.get(), [this, strProblem] {
            m_pMainWnd->ShowStatusHint(strProblem);
            ShowOrbiscoMessage(m_pMainWnd.get(), strProblem);
        });
    }
    return true;
}

void COrbiscoApp::OnAppAbout() {
    CAboutDlg about(m_pMainWnd.get());
    about.exec();
}
