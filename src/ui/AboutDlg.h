#pragma once

#include <QDialog>

// The about box: the program's icon, "Orbisco Version 0.1" and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};
