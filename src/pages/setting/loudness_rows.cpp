#include "pages/setting/loudness_rows.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "utils/play/loudness_level.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QHBoxLayout *rowLine(QWidget *row, const QString &iconText, const QString &label)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(15, 4, 15, 4);
    auto *icon = new QLabel(iconText, row);
    icon->setFont(Icons::font(20));
    line->addWidget(icon);
    line->addWidget(new QLabel(label, row), 1);
    return line;
}
} // namespace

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
    auto *row = new QWidget(this);
    QHBoxLayout *line = rowLine(row, Icons::volumeUp, QStringLiteral("音量均衡"));
    line->setSpacing(0);
    const QString primary = ThemeManager::instance().primary().name();
    auto *group = new QButtonGroup(row);
    for (const auto &[mode, text] : LoudnessLevel::modeChoices()) {
        auto *button = new QPushButton(text, row);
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
        group->addButton(button, int(mode));
        line->addWidget(button);
    }
    framework::observe(m_loudness->mode, group, [group](qint64 mode) { group->button(int(mode))->setChecked(true); });
    connect(group, &QButtonGroup::idClicked, m_loudness, [this](int mode) { m_loudness->setMode(mode); });
    return row;
}

QWidget *LoudnessRows::preampRow()
{
    auto *row = new QWidget(this);
    QHBoxLayout *line = rowLine(row, Icons::tune, QStringLiteral("前置增益"));
    auto *preamp = new QDoubleSpinBox(row);
    preamp->setRange(LoudnessLevel::MinPreampDb, LoudnessLevel::MaxPreampDb);
    preamp->setSingleStep(0.5);
    preamp->setDecimals(1);
    preamp->setSuffix(QStringLiteral(" dB"));
    preamp->setAccessibleName(QStringLiteral("音量均衡前置增益"));
    // Typing a figure applies once it is complete, not at every digit.
    preamp->setKeyboardTracking(false);
    line->addWidget(preamp);
    framework::observe(m_loudness->preampDb, preamp, [preamp](double value) { preamp->setValue(value); });
    framework::observe(m_loudness->mode, preamp,
                       [preamp](qint64 mode) { preamp->setEnabled(mode != LoudnessLevel::Off); });
    connect(preamp, &QDoubleSpinBox::valueChanged, m_loudness, [this](double value) {
        if (value != m_loudness->preampDb())
            m_loudness->setPreampDb(value);
    });
    return row;
}
