#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "ui/MessageBox.h"
#include "ui/Settings.h"

namespace uitest {

// Keeps every settings read and write of a test program away from the user's own store:
// call it first in initTestCase, before anything touches QSettings. Qt's file dialog keeps
// its history in a store of its own (QtProject.conf), which goes to the same place.
inline void IsolateSettings() {
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir s_dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, s_dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, s_dir.path());
}

// The program's settings store, for a test to fill or inspect.
inline QSettings Store() {
    return QSettings(SettingsFilePath(), QSettings::IniFormat);
}

inline void ClearSettings() {
    QSettings store = Store();
    store.clear();
    store.sync();
}

inline QString StoredValue(const char* szKey) {
    return Store().value(QStringLiteral("Settings/") + QString::fromUtf8(szKey)).toString();
}

inline bool HasStoredValue(const char* szKey) {
    return Store().contains(QStringLiteral("Settings/") + QString::fromUtf8(szKey));
}

inline void StoreValue(const char* szKey, const QString& strValue) {
    QSettings store = Store();
    store.setValue(QStringLiteral("Settings/") + QString::fromUtf8(szKey), strValue);
    store.sync();
}

// Records every message box instead of showing it, in order. A report box counts as ticked
// ("Don't show further reports in this search") when the tick rule says so. While recording,
// m_onMessage runs inside each box, as code would run while a real box waits.
class CMessageRecorder {
public:
    CMessageRecorder() {
        SetMessageBoxHook([this](QWidget*, const QString& strText) {
            m_messages.append(strText);
            if (m_onMessage) m_onMessage(strText);
        });
        SetReportTickHook(
            [this](const QString& strText) { return m_tickRule ? m_tickRule(strText) : false; });
        SetAnswerHook([this](const QString& strText) {
            return m_answerRule ? m_answerRule(strText) : false;
        });
    }
    ~CMessageRecorder() {
        SetMessageBoxHook({});
        SetReportTickHook({});
        SetAnswerHook({});
    }
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    QStringList m_messages;
    std::function<bool(const QString&)> m_tickRule;
    std::function<bool(const QString&)> m_answerRule;  // a question's answer: true for Yes
    std::function<void(const QString&)> m_onMessage;
};

}  // namespace uitest
