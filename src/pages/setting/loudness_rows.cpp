/*
 * Builds two settings rows bound to one loudness object: a group of mode buttons and a spin box
 * for the preamp. Clicks and edits call its setters, and observers of mode and preampDb bring
 * changes back into the widgets. The mode also decides whether the spin box can be used. The
 * object must not be null, since both rows use it while they are being built.
 */
#include "pages/setting/loudness_rows.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/setting/setting_section.h"
#include "utils/play/loudness_level.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LoudnessRows::LoudnessRows(LoudnessLevel *loudness, QWidget *parent)
    : QWidget(parent)
    , m_loudness(loudness)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(modeRow());
    rows->addWidget(preampRow());
}

QWidget *LoudnessRows::modeRow()
{
    // The three choices side by side, read as one control.
    auto *choices = new QWidget(this);
    auto *line = new QHBoxLayout(choices);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    const QString primary = ThemeManager::instance().primary().name();
    // A QButtonGroup is exclusive by default, so checking one button releases the other.
    auto *group = new QButtonGroup(choices);
    for (const auto &[mode, text] : LoudnessLevel::modeChoices()) {
        auto *button = new QPushButton(text, choices);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(QStringLiteral("音量均衡：") + text);
        // Pressed: white on the primary colour; the others dark on white, outlined in the primary
        // colour, so the three read as one control.
        button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 4px 12px; background: white;"
                                             " color: #333333; }"
                                             " QPushButton:checked { background: %1; color: white; }"
                                             " QPushButton:focus { text-decoration: underline; }")
                                  .arg(primary));
        // The mode's number serves as the button's id. That lets idClicked deliver the mode
        // directly and lets the observer below find the button for a mode, without a table between
        // them.
        group->addButton(button, int(mode));
        line->addWidget(button);
    }
    // button() returns null for an unknown id, so a mode the object can report needs an entry in
    // modeChoices().
    framework::observe(m_loudness->mode, group, [group](qint64 mode) { group->button(int(mode))->setChecked(true); });
    // idClicked follows a click, not setChecked, so the observer above does not send the mode
    // back.
    connect(group, &QButtonGroup::idClicked, m_loudness, [this](int mode) { m_loudness->setMode(mode); });
    return settingRow(this, Icons::volumeUp, QStringLiteral("音量均衡"), choices);
}

QWidget *LoudnessRows::preampRow()
{
    auto *preamp = new QDoubleSpinBox(this);
    // The range is set before the observer is attached, because setValue clamps to the range in
    // force; with the default one, a negative gain would become 0.
    preamp->setRange(LoudnessLevel::MinPreampDb, LoudnessLevel::MaxPreampDb);
    preamp->setSingleStep(0.5);
    // One decimal is enough for the 0.5 dB step; with none, a step to 1.5 would be rounded.
    preamp->setDecimals(1);
    preamp->setSuffix(QStringLiteral(" dB"));
    preamp->setAccessibleName(QStringLiteral("音量均衡前置增益"));
    // Typing a figure applies once it is complete, not at every digit.
    preamp->setKeyboardTracking(false);
    framework::observe(m_loudness->preampDb, preamp, [preamp](double value) { preamp->setValue(value); });
    // Switching the mode off disables the box but leaves its figure, which is there again when a
    // mode is chosen.
    framework::observe(m_loudness->mode, preamp,
                       [preamp](qint64 mode) { preamp->setEnabled(mode != LoudnessLevel::Off); });
    connect(preamp, &QDoubleSpinBox::valueChanged, m_loudness, [this](double value) {
        // setValue in the observer also emits valueChanged, and this test stops the echo. If the
        // object changes to 1.5, the box follows and reports 1.5, which is equal, so nothing is
        // set. If the user then steps to 2.0, the values differ and the new one is passed on.
        if (value != m_loudness->preampDb())
            m_loudness->setPreampDb(value);
    });
    return settingRow(this, Icons::tune, QStringLiteral("前置增益"), preamp);
}
