#include "ui/OrbiscoApp.h"

#include <QAction>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "catalog/OrbiscoDoc.h"
#include "ui/AboutDlg.h"
#include "ui/MainFrame.h"
#include "ui/Resources.h"

namespace {

void Print(std::FILE* pStream, const QString& strText) {
    std::fputs(strText.toLocal8Bit().constData(), pStream);
    std::fflush(pStream);
}

}  // namespace

COrbiscoApp::COrbiscoApp() : m_pDoc(std::make_unique<COrbiscoDoc>()) {}

COrbiscoApp::~COrbiscoApp() = default;

bool COrbiscoApp::InitInstance(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Catalogues Game Boy and Game Boy Color ROM images."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    if (!parser.parse(arguments)) {
        Print(stderr, parser.errorText() + QLatin1Char('\n'));
        m_nExitCode = 2;
        return false;
    }
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return false;
    }
    if (parser.isSet(version)) {
        Print(stdout, QStringLiteral("Orbisco %1\n").arg(QStringLiteral(ORBISCO_VERSION)));
        return false;
    }

    m_pMainWnd = std::make_unique<CMainFrame>(*m_pDoc);
    connect(m_pMainWnd->GetAction(ID_APP_ABOUT), &QAction::triggered, this,
            &COrbiscoApp::OnAppAbout);
    m_pMainWnd->showMaximized();
    m_pMainWnd->setWindowTitle(LoadResString(IDS_APP_NAME));
    return true;
}

void COrbiscoApp::OnAppAbout() {
    CAboutDlg about(m_pMainWnd.get());
    about.exec();
}
