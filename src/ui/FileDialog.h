#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// One kind of file a dialog offers: "CSV" with the suffix "csv". No suffixes means any file.
struct FileType {
    QString strName{};
    QStringList suffixes{};
};

enum class FileDialogKind { kOpen, kOpenMany, kSave, kFolder };

struct FileRequest {
    FileDialogKind kind = FileDialogKind::kOpen;
    QString strTitle{};
    // The folder to open at; for a save the proposed file, whose folder it opens at.
    QString strStart{};
    std::vector<FileType> types{};
    int nType = 0;  // the type offered first
};

struct FileAnswer {
    QStringList paths{};
    int nType = 0;  // index into the request's types
    QString GetPath() const { return paths.value(0); }
};

// Every open, save and folder choice of the program: Qt's file dialog, which is the desktop's
// own where the platform provides one. A save takes its type from the suffix of the name
// typed when that suffix is one of the types', and a name typed without a suffix gets the
// chosen type's. Nothing when cancelled.
std::optional<FileAnswer> ChooseFile(QWidget* pParent, const FileRequest& request);

// Tests answer in the dialog's place, as a person would: the names given and the type left
// chosen. The answer is settled as the dialog's is. An empty function restores the dialog.
using FileDialogHook =
    std::function<std::optional<FileAnswer>(QWidget* pParent, const FileRequest& request)>;
void SetFileDialogHook(FileDialogHook hook);

// What a save's answer means: the type the suffix of the name names, else the chosen type,
// whose suffix a name without one gets.
FileAnswer SettleSaveAnswer(const FileAnswer& answer, const std::vector<FileType>& types);

// The type whose suffixes include strPath's suffix (case ignored), or -1.
int FindTypeOfSuffix(const QString& strPath, const std::vector<FileType>& types);

// "CSV (*.csv)", as the dialog lists the type.
QString MakeNameFilter(const FileType& type);
