#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every message box of the program: caption "Orbisco", one OK button, plain text (file
// names and titles are never read as markup). Returns when the box is closed.
void ShowOrbiscoMessage(QWidget* pParent, const QString& strText);

// Tests replace the box with a recorder; an empty function restores the real box.
using MessageBoxHook = std::function<void(QWidget* pParent, const QString& strText)>;
void SetMessageBoxHook(MessageBoxHook hook);
