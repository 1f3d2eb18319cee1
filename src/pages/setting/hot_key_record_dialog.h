#pragma once

#include "framework/ui/app_dialog.h"
#include "platform/hot_key.h"
#include "platform/hot_key_manager.h"

#include <optional>

class QLineEdit;
class SettingController;

// "录制快捷键": the field shows the old key, then each combination pressed while it has the
// keyboard. Plain Tab, Shift+Tab and Esc keep moving the focus and closing the dialog, so the
// buttons stay reachable by keyboard. The hot keys rest while it is open, so pressing a key in use
// records it instead of acting. Confirming hands the recorded key to the controller; a
// refusal shows its message and keeps the dialog open.
class HotKeyRecordDialog : public AppDialog
{
    Q_OBJECT
public:
    HotKeyRecordDialog(SettingController *controller, const HotKey &oldKey, const QString &storageKey,
                       QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void confirm();

    SettingController *m_controller;
    HotKey m_oldKey;
    QString m_storageKey;
    std::optional<HotKey> m_recorded;
    QLineEdit *m_field;
    // Ends when the dialog does, not when it is deleted later.
    std::optional<HotKeyManager::Suspension> m_hotKeysResting;
};
