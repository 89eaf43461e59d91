#pragma once

#include <QDialog>

// The about box: the program's icon, "Orbisco Version " with the build's version, and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};
