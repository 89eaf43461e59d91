/*
 * Runs each file or folder choice through ChooseFile, which asks either an installed hook or a
 * QFileDialog built for the request. A file type is carried by its index in the request's list and
 * by its name filter string, and the code translates between the two in both directions. For a
 * save, the dialog keeps type and suffix in step while the user types, and SettleSaveAnswer then
 * works on the result, so a hook's answer and the dialog's end up under the same rules. The hook
 * is the one piece of state kept between calls.
 */
#include "ui/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// A function-local static, built empty at the first call; the reference returned lets
// SetFileDialogHook assign to it.
FileDialogHook& Hook() {
    static FileDialogHook s_hook;
    return s_hook;
}

bool IsValidType(int nType, const std::vector<FileType>& types) {
    return nType >= 0 && nType < static_cast<int>(types.size());
}

const FileType& TypeAt(const std::vector<FileType>& types, int nType) {
    return types[static_cast<std::size_t>(nType)];
}

// Indexed by FileDialogKind.
constexpr QFileDialog::FileMode kFileModes[] = {QFileDialog::ExistingFile,
                                                QFileDialog::ExistingFiles, QFileDialog::AnyFile,
                                                QFileDialog::Directory};

void OfferTypes(QFileDialog& dialog, const FileRequest& request) {
    if (request.types.empty()) return;
    QStringList filters;
    for (const FileType& type : request.types) filters << MakeNameFilter(type);
    dialog.setNameFilters(filters);
    // With an index out of range no type is preselected and no default suffix is set.
    if (!IsValidType(request.nType, request.types)) return;
    dialog.selectNameFilter(filters[request.nType]);
    if (request.kind == FileDialogKind::kSave)
        dialog.setDefaultSuffix(TypeAt(request.types, request.nType).suffixes.value(0));
}

// Where a name is typed (Qt's own dialog, not a platform one that keeps its field to itself),
// the type shown follows the suffix typed, and a name without one gets the type's.
void FollowTypedSuffix(QFileDialog& dialog, const std::vector<FileType>& types) {
    // Both connections hold types by reference, so the list must outlive the dialog; it belongs to
    // the request, which RunDialog's caller keeps through exec().
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &types](const QString& strFilter) {
                         for (const FileType& type : types) {
                             if (MakeNameFilter(type) == strFilter)
                                 dialog.setDefaultSuffix(type.suffixes.value(0));
                         }
                     });
    auto* pName = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (pName == nullptr) return;
    QObject::connect(pName, &QLineEdit::textEdited, &dialog,
                     [&dialog, &types](const QString& strName) {
                         const int nType = FindTypeOfSuffix(strName, types);
                         // An unknown or missing suffix leaves the chosen type alone, so a
                         // half-typed name does not switch it.
                         if (nType < 0) return;
                         const QString strFilter = MakeNameFilter(TypeAt(types, nType));
                         if (dialog.selectedNameFilter() == strFilter) return;
                         dialog.selectNameFilter(strFilter);
                         // filterSelected reports the user's own choice of filter, so the suffix
                         // is set here too after a change made by code.
                         dialog.setDefaultSuffix(TypeAt(types, nType).suffixes.value(0));
                     });
}

int ChosenType(const QFileDialog& dialog, const std::vector<FileType>& types) {
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (MakeNameFilter(types[i]) == dialog.selectedNameFilter()) return static_cast<int>(i);
    }
    // Also the result for an empty list, where 0 indexes nothing.
    return 0;
}

std::optional<FileAnswer> RunDialog(QWidget* pParent, const FileRequest& request) {
    const bool bSave = request.kind == FileDialogKind::kSave;
    // A save proposing "/home/u/list.csv" opens at "/home/u"; the name "list.csv" is filled in
    // below.
    const QString strFolder = bSave ? QFileInfo(request.strStart).absolutePath() : request.strStart;
    QFileDialog dialog(pParent, request.strTitle, strFolder);
    dialog.setAcceptMode(bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(kFileModes[static_cast<int>(request.kind)]);
    if (request.kind == FileDialogKind::kFolder) dialog.setOption(QFileDialog::ShowDirsOnly);
    OfferTypes(dialog, request);
    if (bSave) {
        dialog.selectFile(QFileInfo(request.strStart).fileName());
        FollowTypedSuffix(dialog, request.types);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileAnswer{dialog.selectedFiles(), ChosenType(dialog, request.types)};
}

}  // namespace

QString MakeNameFilter(const FileType& type) {
    if (type.suffixes.isEmpty()) return type.strName + QStringLiteral(" (*)");
    QStringList patterns;
    for (const QString& strSuffix : type.suffixes) patterns << QStringLiteral("*.") + strSuffix;
    return type.strName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

int FindTypeOfSuffix(const QString& strPath, const std::vector<FileType>& types) {
    // Only the part after the last dot counts: "list.tar.gz" gives "gz", and "Game v1.2" gives
    // "2".
    const QString strSuffix = QFileInfo(strPath).suffix();
    if (strSuffix.isEmpty()) return -1;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i].suffixes.contains(strSuffix, Qt::CaseInsensitive)) return static_cast<int>(i);
    }
    return -1;
}

// With the types CSV and TXT and CSV chosen, "list" becomes "list.csv", "list.txt" switches the
// type to index 1, and "list.xyz" keeps both its name and CSV. Only the first path is looked at.
FileAnswer SettleSaveAnswer(const FileAnswer& answer, const std::vector<FileType>& types) {
    FileAnswer settled = answer;
    if (settled.paths.isEmpty() || types.empty()) return settled;
    const int nNamed = FindTypeOfSuffix(settled.paths.front(), types);
    if (nNamed >= 0) {
        settled.nType = nNamed;
        return settled;
    }
    if (!IsValidType(settled.nType, types)) settled.nType = 0;
    const QString strSuffix = TypeAt(types, settled.nType).suffixes.value(0);
    // A name ending in a dot, or a type of any file, is left as typed.
    if (QFileInfo(settled.paths.front()).suffix().isEmpty() && !strSuffix.isEmpty() &&
        !settled.paths.front().endsWith(QLatin1Char('.'))) {
        settled.paths.front() += QLatin1Char('.') + strSuffix;
    }
    return settled;
}

std::optional<FileAnswer> ChooseFile(QWidget* pParent, const FileRequest& request) {
    // The hook is tested first because calling an empty std::function throws.
    std::optional<FileAnswer> answer =
        Hook() ? Hook()(pParent, request) : RunDialog(pParent, request);
    if (!answer || answer->paths.isEmpty()) return std::nullopt;
    if (request.kind == FileDialogKind::kSave) return SettleSaveAnswer(*answer, request.types);
    if (request.kind == FileDialogKind::kFolder)
        answer->paths.front() = QDir::cleanPath(answer->GetPath());
    return answer;
}

void SetFileDialogHook(FileDialogHook hook) {
    Hook() = std::move(hook);
}
