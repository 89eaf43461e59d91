#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

// The modal DAT Files dialog: the DAT files of the "DAT Files" setting in load order, each
// shown with its name, version and rom count, or with why it cannot be used. OK writes the
// list back; Cancel, Escape and the close box discard every change.
class CDatFilesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDatFilesDlg(QWidget* pParent = nullptr);

    void accept() override;

    QListWidget* GetList() const { return m_lstFiles; }
    QPushButton* GetAddButton() const { return m_btnAdd; }
    QPushButton* GetRemoveButton() const { return m_btnRemove; }
    // The paths as the list holds them, in order.
    std::vector<std::string> GetPaths() const;

private:
    void AddFile(const std::string& strPath);
    void OnAdd();
    void OnRemove();

    QListWidget* m_lstFiles = nullptr;
    QPushButton* m_btnAdd = nullptr;
    QPushButton* m_btnRemove = nullptr;
};
