#include "ui/MessageBox.h"

#include <QMessageBox>

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook s_hook;
    return s_hook;
}

}  // namespace

void ShowOrbiscoMessage(QWidget* pParent, const QString& strText) {
    if (Hook()) {
        Hook()(pParent, strText);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Orbisco"), strText, QMessageBox::Ok,
                    pParent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}
