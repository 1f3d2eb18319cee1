/*
 * Records a key combination in a read-only field and gives it to the controller on confirmation.
 * An event filter on the field sees each key press first: navigation keys pass through, the rest
 * are consumed and, if they form a hot key, become the current recording. The last recording wins.
 * The global hot keys are suspended from construction until the dialog finishes.
 */
#include "pages/setting/hot_key_record_dialog.h"

#include "pages/setting/setting_controller.h"
#include "utils/toast_util.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Keys that keep their meaning in the dialog instead of being recorded.
bool isNavigation(const QKeyEvent &event)
{
    // The keypad flag says where a key sits, so it is ignored in the comparison. Escape or Tab
    // with another modifier, such as Ctrl+Tab, is not navigation and can be recorded. Shift+Tab
    // arrives as Backtab.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        || (event.key() == Qt::Key_Tab && modifiers == Qt::NoModifier) || event.key() == Qt::Key_Backtab;
}
} // namespace

HotKeyRecordDialog::HotKeyRecordDialog(SettingController *controller, const HotKey &oldKey,
                                       const QString &storageKey, QWidget *parent)
    : AppDialog(QStringLiteral("录制快捷键"), parent)
    , m_controller(controller)
    , m_oldKey(oldKey)
    , m_storageKey(storageKey)
    , m_field(new QLineEdit(SettingController::formatHotKeyString(oldKey), this))
{
    m_field->setReadOnly(true);
    m_field->setPlaceholderText(QStringLiteral("请录制快捷键"));
    m_field->setAccessibleName(QStringLiteral("请录制快捷键"));
    m_field->installEventFilter(this);
    body()->addWidget(m_field);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one.
    confirmButton()->setAutoDefault(false);
    cancelButton()->setAutoDefault(false);
    connect(this, &AppDialog::confirmed, this, &HotKeyRecordDialog::confirm);
    m_hotKeysResting.emplace();
    // finished is emitted for accept and reject alike, so either way out wakes the hot keys.
    connect(this, &QDialog::finished, this, [this] { m_hotKeysResting.reset(); });
    m_field->setFocus();
}

bool HotKeyRecordDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return AppDialog::eventFilter(watched, event);
    const auto &press = *static_cast<QKeyEvent *>(event);
    if (isNavigation(press))
        return false;
    if (std::optional<HotKey> recorded = HotKeyKeys::recordedFrom(press)) {
        m_recorded = recorded;
        m_field->setText(SettingController::formatHotKeyString(*recorded));
    }
    // The press is consumed even if it gave no hot key; the field and any earlier recording then
    // stay as they were.
    return true;
}

void HotKeyRecordDialog::confirm()
{
    // The old key shown at the start does not count as a recording, so confirming without pressing
    // anything gets this message and keeps the dialog open.
    if (!m_recorded) {
        ToastUtil::showErrorMessage(QStringLiteral("请录制快捷键"));
        return;
    }
    // An empty string means the change was accepted. After a refusal the recording remains, and
    // the user can press another combination over it.
    const QString refusal = m_controller->changeHotKey(m_oldKey, *m_recorded, m_storageKey);
    if (!refusal.isEmpty()) {
        ToastUtil::showErrorMessage(refusal);
        return;
    }
    accept();
}
